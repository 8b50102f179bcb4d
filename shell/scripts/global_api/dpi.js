    // ----------------------------------------------------------------------------------------- dpi
    // Sizes and positions in logical pixels (scaled by the monitor) or physical pixels (device).
    // Bridge forms: { Logical: { width, height } }, { Physical: { x, y } } and so on.

    class LogicalSize {
      constructor(width, height) {
        this.width = width;
        this.height = height;
      }

      toPhysical(scaleFactor) {
        return new PhysicalSize(Math.round(this.width * scaleFactor), Math.round(this.height * scaleFactor));
      }

      [TO_IPC]() {
        return { Logical: { width: this.width, height: this.height } };
      }

      toJSON() {
        return this[TO_IPC]();
      }
    }

    class PhysicalSize {
      constructor(width, height) {
        this.width = width;
        this.height = height;
      }

      toLogical(scaleFactor) {
        return new LogicalSize(this.width / scaleFactor, this.height / scaleFactor);
      }

      [TO_IPC]() {
        return { Physical: { width: this.width, height: this.height } };
      }

      toJSON() {
        return this[TO_IPC]();
      }
    }

    class LogicalPosition {
      constructor(x, y) {
        this.x = x;
        this.y = y;
      }

      toPhysical(scaleFactor) {
        return new PhysicalPosition(Math.round(this.x * scaleFactor), Math.round(this.y * scaleFactor));
      }

      [TO_IPC]() {
        return { Logical: { x: this.x, y: this.y } };
      }

      toJSON() {
        return this[TO_IPC]();
      }
    }

    class PhysicalPosition {
      constructor(x, y) {
        this.x = x;
        this.y = y;
      }

      toLogical(scaleFactor) {
        return new LogicalPosition(this.x / scaleFactor, this.y / scaleFactor);
      }

      [TO_IPC]() {
        return { Physical: { x: this.x, y: this.y } };
      }

      toJSON() {
        return this[TO_IPC]();
      }
    }

    const toPhysicalSize = (size) => new PhysicalSize(size.width, size.height);
    const toPhysicalPosition = (position) => new PhysicalPosition(position.x, position.y);

    const dpi = Object.freeze({ LogicalSize, PhysicalSize, LogicalPosition, PhysicalPosition });

