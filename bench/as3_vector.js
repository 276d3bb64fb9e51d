// The twin of BM_As3VectorNumberLoop in bench_as3.cpp: `node --jitless bench/as3_vector.js`.
// A plain array stands for Vector.<Number>, as the machine's vector is an array today.
'use strict';

const count = 1000000;

function run() {
    const v = [];
    for (let i = 0; i < count; i++) v.push(i * 0.5);
    let sum = 0;
    for (let i = 0; i < v.length; i++) sum += v[i];
    return sum;
}

require('./as3_harness.js')('Vector.<Number> loop', run, 0.5 * count * (count - 1) / 2);
