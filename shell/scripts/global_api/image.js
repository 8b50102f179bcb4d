    // --------------------------------------------------------------------------------------- image
    // An image argument is an Image, a file path (text) or encoded bytes (Uint8Array, ArrayBuffer,
    // array of numbers); in the bridge form an Image is its resource id.

    class ShellImage extends Resource {
      /** "plugin:image|new" { rgba, width, height } -> resource id */
      static async new(rgba, width, height) {
        return new ShellImage(await invoke('plugin:image|new', { rgba, width, height }));
      }

      /** "plugin:image|from_bytes" { bytes } -> resource id */
      static async fromBytes(bytes) {
        return new ShellImage(await invoke('plugin:image|from_bytes', { bytes }));
      }

      /** "plugin:image|from_path" { path } -> resource id */
      static async fromPath(path) {
        return new ShellImage(await invoke('plugin:image|from_path', { path }));
      }

      /** "plugin:image|rgba" { rid } -> the pixels, 4 bytes each */
      async rgba() {
        return new Uint8Array(await invoke('plugin:image|rgba', { rid: this.rid }));
      }

      /** "plugin:image|size" { rid } -> { width, height } */
      size() {
        return invoke('plugin:image|size', { rid: this.rid });
      }

      [TO_IPC]() {
        return this.rid;
      }
    }

    const image = Object.freeze({ Image: ShellImage });

