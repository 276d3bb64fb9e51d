// Shared by the JavaScript twins of bench_as3.cpp: runs `work` as often as
// the benchmark does (3 times) and prints the CPU time of each run.
'use strict';

module.exports = function timeRuns(name, work, expected) {
    const runs = 3;
    const times = [];
    for (let i = 0; i < runs; ++i) {
        // CPU time, like the benchmark's CPU column: the machine is shared.
        const start = process.cpuUsage();
        const result = work();
        const used = process.cpuUsage(start);
        if (result !== expected) throw new Error(name + ': unexpected result ' + result);
        times.push((used.user + used.system) / 1e3);
    }
    times.sort((a, b) => a - b);
    console.log(`${name} CPU time: median ${times[runs >> 1].toFixed(1)} ms, best ${times[0].toFixed(1)} ms`);
};
