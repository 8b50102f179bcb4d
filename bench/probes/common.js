// Shared by both benchmark probes; pasted inside each probe's function in place of @COMMON@.
const report = (name, body) =>
  fetch('http://127.0.0.1:@PORT@/' + name, { method: 'POST', mode: 'no-cors', body: JSON.stringify(body) });
const calls = @CALLS@;
// Runs each kind of call `calls` times in blocks of 20, the kinds taking turns and each block
// starting with the next kind; answers the mean time of one call of each kind in ms.
const timeInterleaved = async (kinds, calls) => {
  const names = Object.keys(kinds);
  const total = Object.fromEntries(names.map((name) => [name, 0]));
  const block = 20;
  for (let round = 0; round * block < calls; ++round) {
    for (let turn = 0; turn < names.length; ++turn) {
      const name = names[(turn + round) % names.length];
      const start = performance.now();
      for (let i = 0; i < block; ++i) await kinds[name]();
      total[name] += performance.now() - start;
    }
  }
  const done = Math.ceil(calls / block) * block;
  return Object.fromEntries(names.map((name) => [name, total[name] / done]));
};
// Processor time: `kinds.call` and `kinds.other` run `calls` times each, call-other-other-call in
// halves, with a report at each boundary (cpu-0 to cpu-4) at which the benchmark reads the
// processor time of the program's processes; answers nothing, the reports carry it.
const timeProcessor = async (kinds, calls) => {
  const half = Math.ceil(calls / 2);
  const order = [kinds.call, kinds.other, kinds.other, kinds.call];
  await report('cpu-0', {});
  for (let part = 0; part < order.length; ++part) {
    for (let i = 0; i < half; ++i) await order[part]();
    await report('cpu-' + (part + 1), {});
  }
};
// Side by side: both programs run at once and take turns through the loopback stand-in, which
// answers a program's turn request only when its turn has come; each turn is a block of calls.
// The first block goes to each program in turn, so neither always follows the other.
const takeTurns = async (who, call) => {
  const rounds = @ROUNDS@;
  const block = @BLOCK@;
  const turn = (round, blockMs) => fetch('http://127.0.0.1:@PORT@/turn', {
    method: 'POST', mode: 'no-cors', body: JSON.stringify({ who, round, blockMs }),
  });
  await call();
  let blockMs = 0;
  for (let round = 0; round < rounds; ++round) {
    await turn(round, blockMs);
    const start = performance.now();
    for (let i = 0; i < block; ++i) await call();
    blockMs = performance.now() - start;
  }
  await turn(rounds, blockMs);
};
