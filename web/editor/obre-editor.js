// The editor page: Monaco driven by the application through JSON envelopes
// {"protocolVersion": 1, "messageKind", "payload"}. Commands arrive through
// window.obreEditor.dispatch(envelope); messages leave as JSON text through
// window.obreBridgePost(text), which the application's channel shim provides.
(function () {
  'use strict';

  var PROTOCOL = 1;
  var INLINE_TEXT_LIMIT = 65536;
  var editor = null;
  var revision = 0;
  var applying = 0;       // >0 while the application's own text is being set
  var changeTimer = null;

  // The application drops a message above this many UTF-8 bytes.
  var MESSAGE_BYTE_LIMIT = 1048576;
  var ERROR_TEXT_LIMIT = 16384;

  function envelopeText(kind, payload) {
    return JSON.stringify({ protocolVersion: PROTOCOL, messageKind: kind, payload: payload || {} });
  }

  function utf8Length(text) {
    return new TextEncoder().encode(text).length;
  }

  function shortened(text) {
    return typeof text === 'string' && text.length > ERROR_TEXT_LIMIT
      ? text.slice(0, ERROR_TEXT_LIMIT) + '\u2026' : text;
  }

  function post(kind, payload) {
    var text = envelopeText(kind, payload);
    // A UTF-16 unit takes at most 6 bytes in JSON text, so only a long text needs counting.
    if (text.length * 6 > MESSAGE_BYTE_LIMIT && utf8Length(text) > MESSAGE_BYTE_LIMIT) {
      var cut;
      if (kind === 'jsConsoleError') {
        // A script error is still told, cut short.
        cut = { message: shortened(payload.message) };
        if (payload.source !== undefined) {
          cut.source = shortened(payload.source);
        }
      } else {
        cut = { message: kind + ' not sent: ' + utf8Length(text) + ' bytes' };
      }
      text = envelopeText('jsConsoleError', cut);
    }
    if (typeof window.obreBridgePost === 'function') {
      window.obreBridgePost(text);
    }
  }

  window.addEventListener('error', function (event) {
    var payload = { message: String(event.message || 'error') };
    if (event.filename) {
      payload.source = event.filename + ':' + event.lineno;
    }
    post('jsConsoleError', payload);
  });
  window.addEventListener('unhandledrejection', function (event) {
    post('jsConsoleError', { message: String(event.reason && event.reason.message || event.reason) });
  });

  function currentText() {
    var model = editor.getModel();
    // With the byte-order mark the model set aside when it read the text.
    return model ? model.getValue(undefined, true) : '';
  }

  // Edits reach the application a moment after typing stops; a large document waits longer,
  // since each message carries the whole text.
  function scheduleContentChanged() {
    if (changeTimer !== null) {
      clearTimeout(changeTimer);
    }
    var model = editor.getModel();
    var delay = model && model.getValueLength() > 1000000 ? 400 : 120;
    changeTimer = setTimeout(flushContentChanged, delay);
  }

  function flushContentChanged() {
    if (changeTimer !== null) {
      clearTimeout(changeTimer);
      changeTimer = null;
    }
    post('contentChanged', withText({ revision: revision }, currentText()));
  }

  // A long text stays here under a key for the application to take; posting it would pass it
  // through two layers of JSON, which costs seconds for ten megabytes.
  var heldTexts = {};
  var heldCount = 0;

  function withText(payload, text) {
    if (text.length <= INLINE_TEXT_LIMIT) {
      payload.text = text;
    } else {
      heldCount++;
      payload.textRef = 'held' + heldCount;
      heldTexts[payload.textRef] = text;
    }
    return payload;
  }

  function takeText(key) {
    var text = Object.prototype.hasOwnProperty.call(heldTexts, key) ? heldTexts[key] : null;
    delete heldTexts[key];
    return text;
  }

  function withApplying(action) {
    applying++;
    try {
      action();
    } finally {
      applying--;
    }
  }

  function languageOrPlain(language) {
    var known = monaco.languages.getLanguages().some(function (entry) { return entry.id === language; });
    return known ? language : 'plaintext';
  }

  // Colouring bracket pairs parses the whole text before the first frame; a long text is
  // shown without it (its tokens are still coloured), a shorter one with it again. Set before
  // the model is shown with the text (the pairs are parsed when first asked for).
  var LONG_TEXT = 256 * 1024;

  function fitModelTo(model, text) {
    var brackets = text.length <= LONG_TEXT;
    if (model.getOptions().bracketPairColorizationOptions.enabled !== brackets) {
      model.updateOptions({ bracketColorizationOptions: { enabled: brackets, independentColorPoolPerBracketType: false } });
    }
  }

  function setModel(payload) {
    var uri = payload.uri ? monaco.Uri.parse(payload.uri) : undefined;
    var existing = uri ? monaco.editor.getModel(uri) : null;
    var old = editor.getModel();
    withApplying(function () {
      var model = existing || monaco.editor.createModel(payload.text, languageOrPlain(payload.language), uri);
      fitModelTo(model, payload.text);
      if (existing) {
        existing.setValue(payload.text);
        monaco.editor.setModelLanguage(existing, languageOrPlain(payload.language));
      }
      editor.setModel(model);
      editor.updateOptions({ readOnly: !!payload.readOnly });
      if (old && old !== model) {
        old.dispose();
      }
    });
    revision++;
  }

  function setContent(payload) {
    var model = editor.getModel();
    if (!model) {
      setModel({ uri: '', text: payload.text, language: payload.language, readOnly: false });
      return;
    }
    withApplying(function () {
      fitModelTo(model, payload.text);
      // Lengths first: reading a long model's text only to find it differs costs a copy.
      if (model.getValueLength() !== payload.text.length || model.getValue() !== payload.text) {
        model.setValue(payload.text);
      }
      monaco.editor.setModelLanguage(model, languageOrPlain(payload.language));
    });
    revision++;
  }

  function find(query) {
    var model = editor.getModel();
    var matches = model && query ? model.findMatches(query, false, false, false, null, false) : [];
    if (matches.length > 0) {
      editor.setSelection(matches[0].range);
      editor.revealRangeInCenter(matches[0].range);
    }
    post('findUpdated', { matches: matches.length, current: matches.length > 0 ? 1 : 0 });
  }

  // The application's right-click menu runs these; cut, copy and paste it runs as the
  // browser's own commands, which may reach the clipboard.
  function edit(action) {
    editor.focus();
    if (action === 'undo' || action === 'redo') {
      editor.trigger('obre', action, null);
    } else if (action === 'selectAll' && editor.getModel()) {
      editor.setSelection(editor.getModel().getFullModelRange());
    }
  }

  // Something of the editor's own that Escape closes: while one is open the application leaves
  // Escape to the page.
  var ESCAPE_KEYS = ['findWidgetVisible', 'suggestWidgetVisible', 'parameterHintsVisible', 'renameInputVisible',
    'referenceSearchVisible', 'markersNavigationVisible', 'editorHoverVisible', 'codeActionMenuVisible',
    'messageVisible', 'standaloneColorPickerVisible', 'inSnippetMode'];
  var escapeHeld = false;

  function quickInputOpen() {
    var widget = document.querySelector('.quick-input-widget');
    return !!widget && widget.style.display !== 'none' && widget.offsetParent !== null;
  }

  function updateEscapeHeld() {
    var keys = editor && editor._contextKeyService;
    var held = quickInputOpen() || (!!keys && ESCAPE_KEYS.some(function (key) {
      return !!keys.getContextKeyValue(key);
    }));
    if (held !== escapeHeld) {
      escapeHeld = held;
      post('escapeHeld', { held: held });
    }
  }

  function showContextMenu(event) {
    // The find bar's fields keep the browser's own handling.
    if (!editor || (event.target.closest && event.target.closest('.find-widget, .quick-input-widget, input'))) {
      return;
    }
    event.preventDefault();
    var model = editor.getModel();
    var selection = editor.getSelection();
    post('contextMenuRequested', {
      x: event.clientX,
      y: event.clientY,
      hasSelection: !!selection && !selection.isEmpty(),
      canUndo: !!model && model.canUndo(),
      canRedo: !!model && model.canRedo(),
      editable: !editor.getOption(monaco.editor.EditorOption.readOnly)
    });
  }

  function run(envelope) {
    var p = envelope.payload || {};
    switch (envelope.messageKind) {
      case 'ping': post('pong', { nonce: p.nonce }); break;
      case 'setModel': setModel(p); break;
      case 'setContent': setContent(p); break;
      case 'setReadOnly': editor.updateOptions({ readOnly: !!p.readOnly }); break;
      case 'setMode': editor.updateOptions({ readOnly: p.mode !== 'editable' }); break;
      case 'setTheme':
        monaco.editor.setTheme(p.id === 'obre-light' ? 'obre-light' : 'obre-dark');
        document.body.classList.toggle('light', p.id === 'obre-light');
        break;
      case 'setMinimapVisible': editor.updateOptions({ minimap: { enabled: !!p.visible } }); break;
      case 'find': find(p.query); break;
      case 'goto':
        editor.setPosition({ lineNumber: p.line, column: p.column });
        editor.revealLineInCenter(p.line);
        break;
      case 'requestContent':
        post('contentChanged', withText({ revision: revision, nonce: p.nonce }, currentText()));
        break;
      case 'edit': edit(p.action); break;
      case 'foldAll': editor.trigger('obre', 'editor.foldAll'); break;
      case 'unfoldAll': editor.trigger('obre', 'editor.unfoldAll'); break;
      default: break;
    }
  }

  // A long text is not in its command: the command names a one-time address on the editor
  // scheme holding the text as UTF-8. Commands wait until the editor exists and run in order;
  // a text is read as soon as its command arrives, so it loads while Monaco does.
  var queue = [];
  var reading = false;

  // XMLHttpRequest, since this engine's fetch() serves only the web's own schemes. The
  // request runs in a worker: on this thread its data would wait while Monaco's scripts run.
  function requestText(url, done) {
    var request = new XMLHttpRequest();
    request.open('GET', url);
    request.responseType = 'arraybuffer';
    request.onload = function () {
      if (request.status !== 0 && request.status !== 200) {
        done({ error: 'status ' + request.status });
        return;
      }
      // Keeps a leading byte-order mark, which a text response would drop.
      done({ text: new TextDecoder('utf-8', { ignoreBOM: true }).decode(request.response) });
    };
    request.onerror = function () { done({ error: 'could not be read' }); };
    request.send();
  }

  var textWorker;
  var workerReads = {};
  var workerReadCount = 0;

  function startTextWorker() {
    try {
      var source = 'var requestText = ' + requestText.toString() + ';\n'
        + 'onmessage = function (event) { requestText(event.data.url, function (read) {'
        + ' read.id = event.data.id; postMessage(read); }); };';
      var worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
      worker.onmessage = function (event) {
        var done = workerReads[event.data.id];
        delete workerReads[event.data.id];
        if (done) {
          done(event.data);
        }
      };
      return worker;
    } catch (error) {
      return null;
    }
  }

  // Resolves to {text} or {error}; never rejects.
  function readText(url) {
    return new Promise(function (resolve) {
      if (textWorker === undefined) {
        textWorker = startTextWorker();
      }
      if (!textWorker) {
        requestText(url, resolve);
        return;
      }
      workerReadCount++;
      workerReads[workerReadCount] = resolve;
      textWorker.postMessage({ id: workerReadCount, url: url });
    });
  }

  function drain() {
    while (editor && !reading && queue.length > 0) {
      var envelope = queue.shift();
      if (!envelope.reading) {
        run(envelope);
        continue;
      }
      reading = true;
      envelope.reading.then(function (read) {
        if ('text' in read) {
          this.payload.text = read.text;
          delete this.payload.textURL;
          run(this);
        } else {
          post('jsConsoleError', { message: 'document ' + this.payload.textURL + ': ' + read.error });
        }
      }.bind(envelope)).catch(function (error) {
        post('jsConsoleError', { message: String(error && error.message || error) });
      }).then(function () {
        reading = false;
        drain();
      });
    }
  }

  function dispatch(envelope) {
    if (!envelope || envelope.protocolVersion !== PROTOCOL) {
      return;
    }
    var p = envelope.payload || {};
    if (typeof p.textURL === 'string') {
      envelope.reading = readText(p.textURL);
    }
    queue.push(envelope);
    drain();
  }

  window.obreEditor = { dispatch: dispatch, takeText: takeText };
  post('pageListening');
  // Started now, while the page waits for Monaco, so reading the first text does not wait for
  // the worker to start as well.
  textWorker = startTextWorker();

  function defineThemes() {
    monaco.editor.defineTheme('obre-dark', {
      base: 'vs-dark',
      inherit: true,
      rules: [],
      colors: {
        'editor.background': '#191A1B',
        'editor.foreground': '#E8E8E8',
        'editorLineNumber.foreground': '#6E6E6E',
        'editorLineNumber.activeForeground': '#A0A0A0',
        'editor.lineHighlightBackground': '#212225',
        'editor.lineHighlightBorder': '#00000000',
        'editorCursor.foreground': '#64B5F6',
        'editor.selectionBackground': '#34373F',
        'editorIndentGuide.background1': '#34373F',
        'editorWidget.background': '#191A1B',
        'editorWidget.border': '#34373F',
        'scrollbarSlider.background': '#34373F80'
      }
    });
    monaco.editor.defineTheme('obre-light', {
      base: 'vs',
      inherit: true,
      rules: [],
      colors: { 'editor.background': '#FFFFFF' }
    });
  }

  require.config({ paths: { vs: '../vs' } });
  require(['vs/editor/editor.main'], function () {
    defineThemes();
    editor = monaco.editor.create(document.getElementById('editor'), {
      model: null,
      theme: 'obre-dark',
      automaticLayout: true,
      readOnly: true,
      fontSize: 12,
      scrollBeyondLastLine: false,
      minimap: { enabled: true },
      renderWhitespace: 'selection',
      contextmenu: false
    });
    document.getElementById('editor').addEventListener('contextmenu', showContextMenu);
    if (editor._contextKeyService && editor._contextKeyService.onDidChangeContext) {
      editor._contextKeyService.onDidChangeContext(updateEscapeHeld);
    }
    window.addEventListener('focusin', updateEscapeHeld);
    window.addEventListener('focusout', function () { setTimeout(updateEscapeHeld, 0); });
    editor.onDidChangeModelContent(function () {
      revision++;
      if (applying === 0) {
        scheduleContentChanged();
      }
    });
    editor.onDidChangeCursorSelection(function (event) {
      var s = event.selection;
      var model = editor.getModel();
      post('selectionChanged', {
        line: s.positionLineNumber,
        column: s.positionColumn,
        hasSelection: !s.isEmpty(),
        // UTF-16 units, as JavaScript counts a string.
        selectionLength: s.isEmpty() || !model ? 0 : model.getValueLengthInRange(s)
      });
    });
    post('bridgeReady', { protocolVersion: PROTOCOL });
    drain();
  }, function (error) {
    post('jsConsoleError', { message: 'editor failed to load: ' + String(error && error.message || error) });
  });
})();
