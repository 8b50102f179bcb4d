// Opens buildOthers(), which builds every namespace but `core`; the namespace files that follow
// are its body, in the order the list names them, and share what buildCore() returns.
  let otherParts;
  function buildOthers() {
    if (otherParts) {
      return otherParts;
    }
    const { TO_IPC, EVENT_PREFIX, invoke, logFailure, Channel, Resource } = buildCore();

