// The twin of BM_As3Fib30 in bench_as3.cpp: `node --jitless bench/as3_fib.js`.
'use strict';

function fib(n) {
    return n < 2 ? n : (fib(n - 1) + fib(n - 2)) | 0;
}

require('./as3_harness.js')('fib(30)', () => fib(30), 832040);
