#pragma once
// What XML and LoadVars share: loading a local file with its completion on the
// next tick (onData, then the default onData calls onLoad), and the send paths
// that only report to the host.

#include "swf/avm1/Vm.h"

namespace swf::avm1 {

// Starts a load of `url` into `target`: loaded = false now; onData(text) or
// onData(undefined) for an unreadable file on the next tick.
void startLocalLoad(Vm& vm, Value target, Value url);
// A load that cannot happen here (sending to a server): reported through the
// host, then `target` gets onData(undefined) on the next tick.
void failRemoteLoad(Vm& vm, Value target, Value url);
// Reads `method` ("GET"/"POST", any case); POST by default.
UrlMethod sendMethod(Vm& vm, Value method);
// The methods XML and LoadVars share: load, send, sendAndLoad, the onLoad and
// addRequestHeader stand-ins, getBytesLoaded/getBytesTotal and contentType.
void defineLoadRequestMethods(Vm& vm, Object* proto);

}  // namespace swf::avm1
