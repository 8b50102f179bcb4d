// Closes buildOthers() with the namespaces it built, and the script.
    otherParts = {
      app,
      dpi,
      event: eventApi,
      image,
      menu,
      mocks,
      path,
      tray,
      webview,
      webviewWindow,
      window: windowApi,
    };
    return otherParts;
  }
})();
