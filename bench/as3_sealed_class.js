// The twin of BM_As3SealedClassLoop in bench_as3.cpp: `node --jitless bench/as3_sealed_class.js`.
'use strict';

class Particle {
    constructor() {
        this.x = 0;
        this.y = 0;
        this.n = 0;
    }
    step(dx) {
        this.x += dx;
        this.y = this.y * 0.5 + this.x;
        this.n = (this.n + 1) | 0;
    }
}

const count = 1000000;

function run() {
    const p = new Particle();
    let acc = 0;
    for (let i = 0; i < count; i++) {
        p.step(0.5);
        acc += p.x;
    }
    return acc + p.y + p.n;
}

// The same arithmetic written out, as the benchmark checks its result.
function expected() {
    let x = 0, y = 0, acc = 0, n = 0;
    for (let i = 0; i < count; i++) {
        x += 0.5;
        y = y * 0.5 + x;
        n++;
        acc += x;
    }
    return acc + y + n;
}

require('./as3_harness.js')('sealed class loop', run, expected());
