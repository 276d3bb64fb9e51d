// The filter descriptions: the defaults they give scripts are the defaults of
// the filters themselves, and each lists its fields with names, once.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "swf/core/FilterFields.h"
#include "tests/support/FilterFieldTools.h"

namespace swftest {
namespace {

using swf::Filter;
using swf::FilterKind;

// Casts each integer from 0 up to kFilterKindCount − 1 to a FilterKind, so the list is complete
// only if the kinds are numbered contiguously from zero. ConstructorOrderOfEachKind checks that
// its table covers that many distinct kinds.
std::vector<FilterKind> allFilterKinds() {
    std::vector<FilterKind> kinds;
    for (int k = 0; k < swf::kFilterKindCount; ++k) kinds.push_back(FilterKind(k));
    return kinds;
}

// For each kind, the perturber first moves every script-visible field away from its value;
// internalToo = false leaves internal fields untouched. The defaults visitor then writes back the
// default each field description carries. If any described default differs from what defaultFilter
// builds, the restored values fail the comparison.
TEST(FilterFields, TheDescribedDefaultsAreTheFiltersOwn) {
    for (FilterKind kind : allFilterKinds()) {
        SCOPED_TRACE(swf::filterClassName(kind));
        Filter f = swf::defaultFilter(kind);
        FilterFieldPerturber away{.internalToo = false};
        FilterFieldDefaults back;
        std::visit([&](auto& x) { swf::forEachFilterField(x, away); }, f);
        // Keeps the test from passing trivially: if perturbing changed no value, restoring the
        // defaults would prove nothing.
        EXPECT_NE(FilterFieldValues::of(f), FilterFieldValues::of(swf::defaultFilter(kind)));
        std::visit([&](auto& x) { swf::forEachFilterField(x, back); }, f);
        const auto got = FilterFieldValues::of(f), want = FilterFieldValues::of(swf::defaultFilter(kind));
        ASSERT_EQ(got.size(), want.size());
        // Compares every field value with a 1e-12 tolerance and reports the index of any field
        // that differs.
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "field value " << i;
    }
}

// Names scripts use: no kind lists one twice, and the kinds keep their classes' names.
struct FilterFieldNames {
    // Script names in the order forEachFilterField visits them. Duplicates are kept, so a name
    // listed twice shows up in the joined string.
    std::vector<std::string> names;
    void add(const char* n) { names.emplace_back(n); }
    // One method per field shape a description can report. Only the script name is recorded; the
    // field reference, default and range are ignored.
    void number(const char* n, const auto&, double, swf::FilterRange) { add(n); }
    void angle(const char* n, const auto&, double) { add(n); }
    void rgb(const char* n, const auto&, uint32_t) { add(n); }
    void alpha(const char* n, const auto&, double) { add(n); }
    void quality(const char* n, const auto&) { add(n); }
    void flag(const char* n, const auto&, bool) { add(n); }
    void hideObject(const char* n, const auto&) { add(n); }
    void bevelType(const char* n, const auto&) { add(n); }
    // Gradient stops and convolution matrices report three script names for one grouped field, and
    // all three are appended in the order given.
    void gradientStops(const char* a, const char* b, const char* c, const auto&) {
        add(a);
        add(b);
        add(c);
    }
    void convolutionMatrix(const char* a, const char* b, const char* c, const auto&) {
        add(a);
        add(b);
        add(c);
    }
    void colorMatrix(const char* n, const auto&) { add(n); }
    // Internal fields carry no script name and are skipped, so they never appear in the expected
    // order.
    void internal(const auto&) {}
};

// Checks, per kind, the class name, that defaultFilter builds a filter of that same kind, and the
// exact order in which the description visits its script names against the order written in the
// table.
TEST(FilterFields, ConstructorOrderOfEachKind) {
    struct Case {
        FilterKind kind;
        const char* className;
        const char* order;
    };
    const Case cases[] = {
        {FilterKind::Blur, "BlurFilter", "blurX blurY quality"},
        {FilterKind::DropShadow, "DropShadowFilter",
         "distance angle color alpha blurX blurY strength quality inner knockout hideObject"},
        {FilterKind::Glow, "GlowFilter", "color alpha blurX blurY strength quality inner knockout"},
        {FilterKind::Bevel, "BevelFilter",
         "distance angle highlightColor highlightAlpha shadowColor shadowAlpha blurX blurY strength quality type "
         "knockout"},
        {FilterKind::GradientGlow, "GradientGlowFilter",
         "distance angle colors alphas ratios blurX blurY strength quality type knockout"},
        {FilterKind::GradientBevel, "GradientBevelFilter",
         "distance angle colors alphas ratios blurX blurY strength quality type knockout"},
        {FilterKind::Convolution, "ConvolutionFilter",
         "matrixX matrixY matrix divisor bias preserveAlpha clamp color alpha"},
        {FilterKind::ColorMatrix, "ColorMatrixFilter", "matrix"},
    };
    // Records which kinds the table covers, so adding a kind without a row here fails the final
    // check.
    std::set<int> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        seen.insert(int(c.kind));
        EXPECT_STREQ(swf::filterClassName(c.kind), c.className);
        const Filter f = swf::defaultFilter(c.kind);
        EXPECT_EQ(swf::filterKindOf(f), c.kind);
        FilterFieldNames names;
        std::visit([&](const auto& x) { swf::forEachFilterField(x, names); }, f);
        std::string joined;
        // Space-joins the names: for Blur this gives "blurX blurY quality". An extra, missing or
        // repeated field changes the string.
        for (const std::string& n : names.names) joined += (joined.empty() ? "" : " ") + n;
        EXPECT_EQ(joined, c.order);
    }
    // A set, so a kind listed in two rows counts once and cannot hide a missing kind.
    EXPECT_EQ(int(seen.size()), swf::kFilterKindCount);
}

}  // namespace
}  // namespace swftest
