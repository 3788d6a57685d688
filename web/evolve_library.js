// The page side of the browser build: saving the persistent-data folder to IndexedDB and
// the page's lifecycle (hidden, shown, closed; sound after the first touch).
mergeInto(LibraryManager.library, {
  $EvolvePage: {
    syncing: false,
    again: false,
    // One copy to IndexedDB at a time; a save during a copy gets one more copy after it.
    sync: function() {
      if (EvolvePage.syncing) {
        EvolvePage.again = true;
        return;
      }
      EvolvePage.syncing = true;
      FS.syncfs(false, function(err) {
        EvolvePage.syncing = false;
        if (err) console.error('evolve: the saved data could not be stored in the browser: ' + err);
        if (Module['onSaved']) Module['onSaved'](err || null);
        if (EvolvePage.again) {
          EvolvePage.again = false;
          EvolvePage.sync();
        }
      });
    },
  },

  evolve_sync_persistent_data__deps: ['$EvolvePage', '$FS'],
  evolve_sync_persistent_data: function() {
    EvolvePage.sync();
  },

  evolve_session_ended: function(status) {
    if (Module['onSessionEnded']) Module['onSessionEnded'](status);
  },

  evolve_install_page_hooks__deps: ['$EvolvePage', '$AL'],
  evolve_install_page_hooks: function() {
    var hidden = false;
    function hide() {
      if (hidden) return;
      hidden = true;
      Module['_evolve_page_hidden']();
      EvolvePage.sync();
    }
    function show() {
      if (!hidden) return;
      hidden = false;
      Module['_evolve_page_shown']();
    }
    document.addEventListener('visibilitychange', function() {
      if (document.visibilityState === 'hidden') hide(); else show();
    });
    window.addEventListener('pagehide', hide);
    window.addEventListener('pageshow', function(e) { if (e.persisted) show(); });
    // Browsers start sound only after a gesture: the first touch (or click, or key).
    function resumeAudio() {
      for (var id in AL.contexts) {
        var ctx = AL.contexts[id];
        if (ctx && ctx.audioCtx && ctx.audioCtx.state !== 'running') ctx.audioCtx.resume();
      }
    }
    ['touchend', 'pointerup', 'click', 'keydown'].forEach(function(type) {
      document.addEventListener(type, resumeAudio, true);
    });
  },
});
