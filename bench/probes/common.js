// Shared by both benchmark probes; pasted inside each probe's function in place of @COMMON@.
const report = (name, body) =>
  fetch('http://127.0.0.1:@PORT@/' + name, { method: 'POST', mode: 'no-cors', body: JSON.stringify(body) });
const calls = @CALLS@;
// Alone on the starter page: `calls` calls one after another; answers the mean time of one in ms.
const time = async (call) => {
  const start = performance.now();
  for (let i = 0; i < calls; ++i) await call();
  return (performance.now() - start) / calls;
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
