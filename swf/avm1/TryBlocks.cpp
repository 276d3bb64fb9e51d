// try / catch / finally.

#include "swf/avm1/Vm.h"

namespace swf::avm1 {

// Runs one try statement: the try part, then the catch part if the try part threw, then the
// finally part, and passes on any throw that none of them handled. On a throw, the with-scope list
// and the value stack are cut back to their depth at entry before the catch part binds the value
// to a register, an activation local or a variable. A throw from the catch part, or any throw when
// there is no catch, is held and rethrown after finally. If finally returns or jumps away, the
// held throw is dropped.
void Vm::runTry(CallFrame& f, const TryBlock& t) {
    if (f.blockNesting >= 64) fail("Script stopped: blocks nested too deeply");
    DepthScope nest(f.blockNesting);
    const uint32_t tryStart = f.pc;
    const size_t withDepth = f.withs.size();
    const uint32_t savedSp = sp_;
    bool pending = false;
    Value pendingValue;
    try {
        run(f, tryStart, t.catchStart);
    } catch (ScriptThrow& e) {
        f.withs.resize(withDepth);
        sp_ = savedSp;
        if (t.hasCatch && !f.done) {
            Value v = e.value;
            TempRoot keep(*this, v);
            if (t.catchInRegister) {
                if (t.catchRegister < f.regCount) f.regs[t.catchRegister] = v;
            } else if (f.isFunction) {
                activation(f);
                if (Property* p = f.locals->props.find(t.catchName)) p->value = v;
                else f.locals->props.add(t.catchName, v, 0);
            } else {
                setVariable(f, t.catchName, v);
            }
            f.pc = t.catchStart;
            try {
                run(f, t.catchStart, t.finallyStart);
            } catch (ScriptThrow& again) {
                f.withs.resize(withDepth);
                sp_ = savedSp;
                pending = true;
                pendingValue = again.value;
            }
        } else {
            pending = true;
            pendingValue = e.value;
        }
    }
    // Where normal flow goes on: past the whole statement, or where a jump led.
    uint32_t resume = (f.pc >= tryStart && f.pc <= t.end) ? t.end : f.pc;
    if (t.hasFinally) {
        TempRoot keep(*this, pendingValue);
        // The done flag and result are saved and restored around finally, so a return made in try
        // or catch still counts when finally runs to its end.
        bool wasDone = f.done;
        Value result = f.result;
        TempRoot keepResult(*this, result);
        f.done = false;
        f.pc = t.finallyStart;
        run(f, t.finallyStart, t.end);
        if (f.done || f.pc != t.end) return;  // the finally block returned or jumped away
        f.done = wasDone;
        f.result = result;
    }
    f.pc = resume;
    if (pending) throw ScriptThrow{pendingValue};
}

}  // namespace swf::avm1
