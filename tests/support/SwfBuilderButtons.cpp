// DefineButton and DefineButton2 for the test SWF writer.
#include "tests/support/SwfBuilder.h"

namespace swftest {

namespace {

void writeRecords(ByteWriter& w, const std::vector<ButtonRecordDesc>& records, bool withCxform) {
    for (const ButtonRecordDesc& r : records) {
        // Filter and blend data exist only in records that carry a colour transform, so
        // DefineButton records never set flags 0x10 or 0x20.
        const bool filters = withCxform && r.filterCount > 0, blend = withCxform && r.blendMode;
        // The low nibble holds the state flags, 0x10 marks a filter list and 0x20 marks a blend
        // mode.
        w.u8(uint8_t((r.states & 0x0F) | (filters ? 0x10 : 0) | (blend ? 0x20 : 0)));
        w.u16(r.characterId).u16(r.depth).raw(encodeMatrix(r.matrix));
        if (withCxform) w.raw(encodeCxform(r.colorTransform, true));
        // Filter bytes are copied as given, after their count.
        if (filters) w.u8(r.filterCount).raw(r.filters);
        if (blend) w.u8(*r.blendMode);
    }
    w.u8(0);  // end of records
}

}  // namespace

Tag defineButton2(uint16_t id, bool trackAsMenu, const std::vector<ButtonRecordDesc>& records,
                  const std::vector<ButtonActionDesc>& actions) {
    // Records are encoded first so that their size, including the terminating zero, is known for
    // the action offset.
    ByteWriter recordBytes;
    writeRecords(recordBytes, records, true);
    const Bytes recordBody = recordBytes.take();
    ByteWriter w;
    w.u16(id).u8(trackAsMenu ? 1 : 0);
    // The offset counts from its own field to the first condition action; 0 for none.
    w.u16(actions.empty() ? 0 : static_cast<uint16_t>(2 + recordBody.size()));
    w.raw(recordBody);
    for (size_t i = 0; i < actions.size(); ++i) {
        const bool last = i + 1 == actions.size();
        // Each condition record's size is 2 (this field) + 2 (conditions) + its action bytes, and
        // the last record writes 0.
        w.u16(last ? 0 : static_cast<uint16_t>(4 + actions[i].actions.size()));
        w.u16(actions[i].conditions);
        w.raw(actions[i].actions);
    }
    return rawTag(tagcode::DefineButton2, w.take());
}

Tag defineButton(uint16_t id, const std::vector<ButtonRecordDesc>& records, const Bytes& actions) {
    ByteWriter w;
    w.u16(id);
    writeRecords(w, records, false);
    // The action bytes are copied as given, with nothing appended.
    w.raw(actions);
    return rawTag(tagcode::DefineButton, w.take());
}

}  // namespace swftest
