// The JavaScript twin of BM_Fib27_* in bench_script.cpp, as a yardstick for the
// interpreter: run it with `node --jitless bench/fib.js` next to the benchmark.
'use strict';

function fib(n) {
    if (!(n < 2)) return fib(n - 1) + fib(n - 2);
    return n;
}

const runs = 20;
const times = [];
let result = 0;
for (let i = 0; i < runs; ++i) {
    // CPU time, like the benchmark's CPU column: the machine is shared.
    const start = process.cpuUsage();
    result = fib(27);
    const used = process.cpuUsage(start);
    times.push((used.user + used.system) / 1e3);
}
if (result !== 196418) throw new Error('unexpected result ' + result);
times.sort((a, b) => a - b);
const mean = times.reduce((s, t) => s + t, 0) / runs;
console.log(`fib(27) CPU time: median ${times[runs >> 1].toFixed(1)} ms, mean ${mean.toFixed(1)} ms, best ${times[0].toFixed(1)} ms`);
