// Serves Dorv's computer-use helper on the session bus, from inside GNOME Shell: the shell gives
// an outside program no window list, no window image and no input device, but code in the shell
// has them all. The object is exported on the shell's own connection (org.gnome.Shell), at
// /org/dorv/ComputerUse, and answers one program only: the helper installed with the extension,
// <prefix>/bin/dorv-computer-use for an extension in <prefix>/share/gnome-shell/extensions. The
// caller's executable (/proc/PID/exe, for the PID the bus gives) must be that very file; any
// other caller gets AccessDenied. A name on the bus would be no secret: anyone can read it out
// of the program.
//
// Window ids: an Xwayland window keeps its X window id; a native one is the shell's window id
// folded to 31 bits with the top bit set (X ids never have their top three bits set).
/* exported init */
'use strict';

const { Clutter, Gdk, GdkPixbuf, Gio, GLib, Meta, Shell } = imports.gi;
const KeyboardManager = imports.misc.keyboardManager;
const Main = imports.ui.main;

const OBJECT_PATH = '/org/dorv/ComputerUse';
const PROGRAM = 'dorv-computer-use';
const INTERFACE = `<node>
  <interface name="org.dorv.ComputerUse.Shell">
    <method name="Version"><arg type="u" direction="out"/></method>
    <method name="Windows"><arg type="s" direction="out"/></method>
    <method name="LayoutGroup"><arg type="u" direction="out"/></method>
    <method name="Activate">
      <arg type="u" name="id" direction="in"/><arg type="u" name="waitMillis" direction="in"/>
      <arg type="u" name="state" direction="out"/>
    </method>
    <method name="Raise"><arg type="u" name="id" direction="in"/><arg type="b" direction="out"/></method>
    <method name="Capture">
      <arg type="u" name="id" direction="in"/><arg type="h" name="memory" direction="in"/>
      <arg type="i" name="width" direction="out"/><arg type="i" name="height" direction="out"/>
      <arg type="i" name="stride" direction="out"/>
    </method>
    <method name="Keys">
      <arg type="u" name="id" direction="in"/><arg type="a(ub)" name="keys" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <method name="Pointer">
      <arg type="u" name="id" direction="in"/><arg type="d" name="x" direction="in"/>
      <arg type="d" name="y" direction="in"/><arg type="u" name="action" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <method name="Commit">
      <arg type="u" name="id" direction="in"/><arg type="s" name="text" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <method name="Paste">
      <arg type="u" name="id" direction="in"/><arg type="s" name="text" direction="in"/>
      <arg type="a(ub)" name="keys" direction="in"/><arg type="u" name="waitMillis" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
  </interface>
</node>`;

// Activate's answers.
const Activation = { GONE: 0, REQUESTED: 1, ACTIVE: 2 };
// Pointer's actions.
const PointerAction = { MOVE: 0, PRESS: 1, RELEASE: 2 };

// The types a pasted text is offered as: GTK, Qt and X clients (through the shell) each ask for one.
const TEXT_TYPES = ['text/plain;charset=utf-8', 'text/plain', 'UTF8_STRING', 'STRING', 'TEXT'];
// How long after it gained the focus a native client may take to turn its text input on.
const TEXT_INPUT_MILLIS = 300;
// How long the shell may take to handle an event of ours before the next goes anyway.
const EVENT_MILLIS = 200;
// How long a client with its text input on may take to take the keys sent before an input
// method's text, which would overtake them, goes anyway. A busy client took over 200 ms for one
// key, and its text came out of order ("öw" for "wö"); the wait ends as soon as the keys change
// the text.
const KEYS_TAKEN_MILLIS = 1000;
// A clipboard larger than this is not read into memory: the character is not pasted instead.
const LARGEST_CLIPBOARD = 256 * 1024 * 1024;
// How long the user's clipboard may take to be read, every type of it.
const CLIPBOARD_READ_MILLIS = 1000;
// GTK reads a pasted text again when the clipboard changed before it handled the first read: the
// text stays until nobody asked for it for this long.
const SETTLE_AFTER_READ_MILLIS = 150;

const REMOTE_DESKTOP = 'org.gnome.Mutter.RemoteDesktop';
const REMOTE_DESKTOP_SESSION = 'org.gnome.Mutter.RemoteDesktop.Session';

function windowId(window) {
    if (window.get_client_type() === Meta.WindowClientType.X11) {
        const xid = parseInt(window.get_description(), 16);
        if (xid > 0 && xid < 0x80000000)
            return xid;
    }
    return window.get_id() % 0x80000000 + 0x80000000;
}

// Front to back, without the shell's own override-redirect windows.
function toplevels() {
    const windows = global.get_window_actors().map(a => a.meta_window).filter(w => w && !w.is_override_redirect());
    return global.display.sort_windows_by_stacking(windows).reverse();
}

function findWindow(id) {
    return toplevels().find(w => windowId(w) === id) ?? null;
}

// Whether input of the seat goes to the window: it is shown and has the focus (which a window
// keeps a while after it was minimised), and the shell holds no grab (the overview, a dialog of
// its own).
function takesInput(window) {
    return window !== null && !window.minimized && global.display.get_focus_window() === window &&
        !Main.overview.visible && Main.modalCount === 0;
}

function describe(window, workspace, tracker) {
    const rect = r => [r.x, r.y, r.width, r.height];
    const app = tracker.get_window_app(window);
    const onWorkspace = window.located_on_workspace(workspace);
    const frame = window.get_frame_rect();
    // The client's own window: inside the shell's decoration where the shell draws one (for X
    // clients that draw none of their own), else the frame with the client's shadow around it (a
    // native client's buffer).
    const client = window.frame_rect_to_client_rect(frame);
    const decorated = client.width < frame.width || client.height < frame.height;
    return {
        id: windowId(window),
        x11: window.get_client_type() === Meta.WindowClientType.X11,
        pid: window.get_pid(),
        title: window.get_title() ?? '',
        wmClass: window.get_wm_class() ?? '',
        wmInstance: window.get_wm_class_instance() ?? '',
        appId: window.get_gtk_application_id() ?? '',
        desktopId: app && app.get_app_info() ? app.get_id() : '',
        type: window.get_window_type(),
        frame: rect(frame),
        client: rect(client),
        content: rect(decorated ? client : frame),
        minimized: window.minimized,
        onActiveWorkspace: onWorkspace,
        // The shell lists a window before its client has drawn it, at no size, and shows it only then.
        shown: !window.minimized && onWorkspace && window.showing_on_its_workspace() && frame.width > 0 &&
            frame.height > 0,
    };
}

// The window's image (its buffer, a shadow included), or null before it has drawn itself: Mutter
// gives no image then, which the bindings cannot take (they end the shell's script context).
function imageOf(window) {
    const actor = window.get_compositor_private();
    const texture = actor && !actor.is_destroyed() ? actor.get_texture() : null;
    if (!texture)
        return null;
    const [, width, height] = texture.get_preferred_size();
    if (!(width > 0 && height > 0 && actor.width > 0 && actor.height > 0))
        return null;
    return actor.get_image(null);
}

// The text around the cursor and the cursor, as the focused client last told them to the input
// method.
function surroundingText() {
    return JSON.stringify(Main.inputMethod.getSurroundingText());
}

function monotonicMillis() {
    return GLib.get_monotonic_time() / 1000;
}

// Resolves once the condition holds or the milliseconds have passed, checking every few ms.
function waitFor(condition, millis) {
    const deadline = monotonicMillis() + millis;
    return new Promise(resolve => {
        if (condition() || millis <= 0) {
            resolve();
            return;
        }
        GLib.timeout_add(GLib.PRIORITY_DEFAULT, 5, () => {
            if (!condition() && monotonicMillis() < deadline)
                return GLib.SOURCE_CONTINUE;
            resolve();
            return GLib.SOURCE_REMOVE;
        });
    });
}

// A call on the shell's connection; resolves with the reply and its descriptors.
function busCall(destination, path, iface, method, parameters) {
    return new Promise((resolve, reject) => {
        Gio.DBus.session.call_with_unix_fd_list(destination, path, iface, method, parameters, null,
            Gio.DBusCallFlags.NONE, 2000, null, null, (connection, result) => {
                try {
                    resolve(connection.call_with_unix_fd_list_finish(result));
                } catch (e) {
                    reject(e);
                }
            });
    });
}

// The descriptor of a message's list, taken out of it (the others closed): a pipe ends only when
// every copy of its writing end is closed, and the message's would stay open until it is collected.
function takeFd(fdList, index) {
    const fds = fdList?.steal_fds() ?? [];
    fds.forEach((fd, i) => i !== index && GLib.close(fd));
    return index < fds.length ? fds[index] : -1;
}

// Writes the bytes to the stream and closes it; never blocks the shell on a slow reader.
async function writeAll(stream, bytes) {
    let offset = 0;
    while (offset < bytes.get_size()) {
        const part = offset === 0 ? bytes : new GLib.Bytes(bytes.toArray().subarray(offset));
        const written = await new Promise((resolve, reject) => {
            stream.write_bytes_async(part, GLib.PRIORITY_DEFAULT, null, (s, result) => {
                try {
                    resolve(s.write_bytes_finish(result));
                } catch (e) {
                    reject(e);
                }
            });
        });
        if (written <= 0)
            throw new Error('short write');
        offset += written;
    }
    stream.close(null);
}

// One type of the clipboard read to its end; null past the milliseconds or beyond the largest size.
function readClipboardType(selection, type, millis) {
    return new Promise(resolve => {
        const stream = Gio.MemoryOutputStream.new_resizable();
        const cancellable = new Gio.Cancellable();
        const timeout = GLib.timeout_add(GLib.PRIORITY_DEFAULT, Math.max(1, millis), () => {
            cancellable.cancel();
            return GLib.SOURCE_REMOVE;
        });
        selection.transfer_async(Meta.SelectionType.SELECTION_CLIPBOARD, type, LARGEST_CLIPBOARD + 1, stream,
            cancellable, (s, result) => {
                GLib.source_remove(timeout);
                try {
                    s.transfer_finish(result);
                    stream.close(null);
                    const bytes = stream.steal_as_bytes();
                    resolve(bytes.get_size() <= LARGEST_CLIPBOARD ? bytes : null);
                } catch (e) {
                    resolve(null);
                }
            });
    });
}

// The clipboard while the helper pastes through it, and the user's clipboard given back after:
// every type it held, with its bytes. On Wayland a clipboard lives as long as a client serves it,
// and the helper's run ends right after; the shell lives on. GNOME Shell 43's script bindings
// cannot implement a clipboard source of several types, Mutter's remote desktop session can: the
// keeper owns one such session (never started, so no remote access is shown) and serves what it
// holds from memory until another client takes the clipboard over. It outlives a disable of the
// extension, so that a lock of the screen does not cost the user their clipboard.
class ClipboardKeeper {
    constructor() {
        this._session = null;
        this._starting = null;
        // Type to bytes, of what the session offers; null when it does not own the clipboard.
        this._content = null;
        this._reads = 0;
        this._lastRead = 0;
        this._queue = Promise.resolve();
    }

    // Runs pastes one after the other.
    paste(text, keys, waitMillis, sendKeys) {
        const run = this._queue.then(() => this._paste(text, keys, waitMillis, sendKeys));
        this._queue = run.catch(() => {});
        return run;
    }

    async _paste(text, keys, waitMillis, sendKeys) {
        await this._ensureSession();
        const user = await this._read();
        if (user === null)
            return false;
        const bytes = new GLib.Bytes(new TextEncoder().encode(text));
        await this._offer(new Map(TEXT_TYPES.map(type => [type, bytes])));
        const readsBefore = this._reads;
        let taken = false;
        try {
            await sendKeys(keys);
            await waitFor(() => this._reads > readsBefore, waitMillis);
            taken = this._reads > readsBefore;
            if (taken)
                await waitFor(() => monotonicMillis() - this._lastRead >= SETTLE_AFTER_READ_MILLIS, waitMillis);
        } finally {
            await this._offer(user);
        }
        return taken;
    }

    // The clipboard's content, type by type; null when a type could not be read.
    async _read() {
        if (this._content !== null)
            return this._content;
        const selection = global.display.get_selection();
        const content = new Map();
        const deadline = monotonicMillis() + CLIPBOARD_READ_MILLIS;
        for (const type of selection.get_mimetypes(Meta.SelectionType.SELECTION_CLIPBOARD)) {
            const bytes = await readClipboardType(selection, type, deadline - monotonicMillis());
            if (bytes === null)
                return null;
            content.set(type, bytes);
        }
        return content;
    }

    // Makes the session own the clipboard with the content, or leaves the clipboard empty.
    async _offer(content) {
        const types = [...content.keys()];
        if (types.length > 0) {
            this._content = content;
            await busCall(REMOTE_DESKTOP, this._session, REMOTE_DESKTOP_SESSION, 'SetSelection',
                new GLib.Variant('(a{sv})', [{ 'mime-types': new GLib.Variant('as', types) }]));
            return;
        }
        // Mutter keeps a copy of every text put on the clipboard and puts it back when the clipboard
        // is emptied: an owner of no text goes first, so that there is no copy to put back.
        this._content = null;
        const selection = global.display.get_selection();
        const nothing = Meta.SelectionSourceMemory.new('application/x-dorv-nothing', new GLib.Bytes(new Uint8Array(0)));
        selection.set_owner(Meta.SelectionType.SELECTION_CLIPBOARD, nothing);
        selection.unset_owner(Meta.SelectionType.SELECTION_CLIPBOARD, nothing);
    }

    _ensureSession() {
        if (this._starting === null) {
            this._starting = this._startSession().catch(e => {
                this._starting = null;
                throw e;
            });
        }
        return this._starting;
    }

    async _startSession() {
        const [reply] = await busCall(REMOTE_DESKTOP, '/org/gnome/Mutter/RemoteDesktop', REMOTE_DESKTOP,
            'CreateSession', null);
        const [path] = reply.deepUnpack();
        Gio.DBus.session.signal_subscribe(REMOTE_DESKTOP, REMOTE_DESKTOP_SESSION, null, path, null,
            Gio.DBusSignalFlags.NONE, (connection, sender, objectPath, iface, signal, parameters) => {
                if (signal === 'SelectionTransfer')
                    this._serve(...parameters.deepUnpack()).catch(logError);
                else if (signal === 'SelectionOwnerChanged' && !parameters.deepUnpack()[0]['session-is-owner']?.unpack())
                    this._content = null;
            });
        this._session = path;
        await busCall(REMOTE_DESKTOP, path, REMOTE_DESKTOP_SESSION, 'EnableClipboard',
            new GLib.Variant('(a{sv})', [{}]));
    }

    async _serve(type, serial) {
        const bytes = this._content?.get(type);
        let served = false;
        if (bytes !== undefined) {
            this._reads++;
            this._lastRead = monotonicMillis();
            try {
                const [reply, fdList] = await busCall(REMOTE_DESKTOP, this._session, REMOTE_DESKTOP_SESSION,
                    'SelectionWrite', new GLib.Variant('(u)', [serial]));
                const fd = takeFd(fdList, reply.deepUnpack()[0]);
                await writeAll(new Gio.UnixOutputStream({ fd, close_fd: true }), bytes);
                served = true;
            } catch (e) {
                logError(e, 'Dorv computer use: serving the clipboard');
            }
        }
        await busCall(REMOTE_DESKTOP, this._session, REMOTE_DESKTOP_SESSION, 'SelectionWriteDone',
            new GLib.Variant('(ub)', [serial, served]));
    }
}

const keeper = new ClipboardKeeper();

class Service {
    constructor(program) {
        this._program = program;
        // Unique bus names already checked: the bus never gives a name to a second connection.
        this._callers = new Map();
        const seat = Clutter.get_default_backend().get_default_seat();
        // Made once: a device new to the seat may lose its first events.
        this._keyboard = seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE);
        this._pointer = seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
        this._lastEvent = 0;
        this._focusChanged = 0;
        global.display.connectObject('notify::focus-window', () => {
            this._focusChanged = monotonicMillis();
        }, this);
        this._surroundingsTold = 0;
        Main.inputMethod.connectObject('surrounding-text-set', () => this._surroundingsTold++, this);
        // What the client had told of its text when keys last went to it, and whether its text
        // input was on then.
        this._keysSent = null;
    }

    destroy() {
        global.display.disconnectObject(this);
        Main.inputMethod.disconnectObject(this);
        this._keyboard.run_dispose();
        this._pointer.run_dispose();
    }

    // Whether the caller is the helper: the bus tells its process, /proc tells its executable.
    async _allowed(invocation) {
        const sender = invocation.get_sender();
        // Each run of the helper has a name of its own: the oldest are forgotten.
        if (this._callers.size > 64)
            this._callers.clear();
        if (!this._callers.has(sender)) {
            this._callers.set(sender, (async () => {
                try {
                    const [reply] = await busCall('org.freedesktop.DBus', '/org/freedesktop/DBus',
                        'org.freedesktop.DBus', 'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]));
                    const [pid] = reply.deepUnpack();
                    const fileId = path => Gio.File.new_for_path(path).query_info('id::file',
                        Gio.FileQueryInfoFlags.NONE, null).get_attribute_string('id::file');
                    return fileId(`/proc/${pid}/exe`) === fileId(this._program);
                } catch (e) {
                    return false;
                }
            })());
        }
        return this._callers.get(sender);
    }

    // Runs the handler for an allowed caller and replies with what it returns (a tuple's members).
    async _answer(invocation, signature, handler) {
        try {
            if (!await this._allowed(invocation)) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                    `Only ${this._program} may use this interface.`);
                return;
            }
            invocation.return_value(new GLib.Variant(signature, await handler()));
        } catch (e) {
            logError(e, 'Dorv computer use');
            invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed', String(e));
        }
    }

    // Event times in microseconds of the monotonic clock, strictly increasing.
    _eventTime() {
        this._lastEvent = Math.max(this._lastEvent + 1, GLib.get_monotonic_time());
        return this._lastEvent;
    }

    // Sends the keys; resolves once the shell has handled the last press (it makes the press's time
    // the user's last), so that what comes next, a text of the input method above all, reaches the
    // client after them: the shell handles the device's events a while after they were sent.
    _sendKeys(keys) {
        this._keysSent = {
            told: this._surroundingsTold,
            text: surroundingText(),
            textInputOn: Main.inputMethod.currentFocus !== null,
        };
        let lastPress = null;
        for (const [code, down] of keys) {
            const time = this._eventTime();
            this._keyboard.notify_key(time, code, down ? Clutter.KeyState.PRESSED : Clutter.KeyState.RELEASED);
            if (down)
                lastPress = Math.floor(time / 1000) % 0x100000000;
        }
        // Event times are 32-bit milliseconds, which wrap.
        const handled = () => lastPress === null || (global.display.get_last_user_time() - lastPress) >>> 0 < 0x80000000;
        return waitFor(handled, EVENT_MILLIS);
    }

    // Resolves once the client has taken the keys sent last as far as its text tells (they changed
    // it), or after the wait: a client queues the keys it is sent but takes an input method's text
    // at once, which would overtake them.
    async _keysTaken() {
        const sent = this._keysSent;
        this._keysSent = null;
        if (sent === null)
            return;
        let before = sent.text;
        // A client turns its text input on telling its text as it is then, with or without the
        // keys in it: the keys must change that text, at the price of the wait when they were in.
        if (!sent.textInputOn) {
            await waitFor(() => this._surroundingsTold > sent.told, EVENT_MILLIS);
            before = surroundingText();
        }
        await waitFor(() => surroundingText() !== before, sent.textInputOn ? KEYS_TAKEN_MILLIS : EVENT_MILLIS);
    }

    VersionAsync(params, invocation) {
        this._answer(invocation, '(u)', () => [Me.metadata.version]);
    }

    WindowsAsync(params, invocation) {
        this._answer(invocation, '(s)', () => {
            const workspace = global.workspace_manager.get_active_workspace();
            const tracker = Shell.WindowTracker.get_default();
            const focus = global.display.get_focus_window();
            return [JSON.stringify({
                windows: toplevels().map(w => describe(w, workspace, tracker)),
                focus: focus ? windowId(focus) : null,
                input: focus !== null && takesInput(focus),
            })];
        });
    }

    LayoutGroupAsync(params, invocation) {
        this._answer(invocation, '(u)', () => [KeyboardManager.getKeyboardManager().currentLayout?.groupIndex ?? 0]);
    }

    ActivateAsync([id, waitMillis], invocation) {
        this._answer(invocation, '(u)', async () => {
            const window = findWindow(id);
            if (window === null)
                return [Activation.GONE];
            const deadline = monotonicMillis() + waitMillis;
            // Also a window with the focus: it may not be on top.
            const fromOverview = Main.overview.visible;
            Main.activateWindow(window, global.get_current_time());
            // Leaving the overview (where the shell starts) gives the focus to the window on top
            // once the overview is gone, which an X client asked to take it meanwhile has not
            // taken yet: the window is asked again then.
            if (fromOverview) {
                await waitFor(() => !Main.overview.visible, deadline - monotonicMillis());
                if (!takesInput(window))
                    window.activate(global.get_current_time());
            }
            await waitFor(() => takesInput(window), deadline - monotonicMillis());
            return [takesInput(window) ? Activation.ACTIVE : Activation.REQUESTED];
        });
    }

    RaiseAsync([id], invocation) {
        this._answer(invocation, '(b)', () => {
            const window = findWindow(id);
            window?.raise();
            return [window !== null];
        });
    }

    // The window's frame at one pixel per point of the layout, as RGBA bytes (not premultiplied),
    // written to the memory file from its start; a size of 0 when there is no such window or image.
    CaptureAsync([id, memory], invocation, fdList) {
        this._answer(invocation, '(iii)', async () => {
            const fd = takeFd(fdList, memory);
            const window = findWindow(id);
            const surface = window ? imageOf(window) : null;
            if (fd < 0 || !surface) {
                if (fd >= 0)
                    GLib.close(fd);
                return [0, 0, 0];
            }
            const frame = window.get_frame_rect(), buffer = window.get_buffer_rect();
            // The buffer's pixels per point: more than one on a scaled monitor.
            const scale = surface.getWidth() / buffer.width;
            const clamp = (v, limit) => Math.max(0, Math.min(limit, Math.round(v * scale)));
            const left = clamp(frame.x - buffer.x, surface.getWidth());
            const top = clamp(frame.y - buffer.y, surface.getHeight());
            const width = clamp(frame.width, surface.getWidth() - left);
            const height = clamp(frame.height, surface.getHeight() - top);
            let pixbuf = width > 0 && height > 0 ? Gdk.pixbuf_get_from_surface(surface, left, top, width, height) : null;
            if (pixbuf !== null && (pixbuf.get_width() !== frame.width || pixbuf.get_height() !== frame.height))
                pixbuf = pixbuf.scale_simple(frame.width, frame.height, GdkPixbuf.InterpType.BILINEAR);
            if (pixbuf !== null && !pixbuf.get_has_alpha())
                pixbuf = pixbuf.add_alpha(false, 0, 0, 0);
            const stream = new Gio.UnixOutputStream({ fd, close_fd: true });
            if (pixbuf === null) {
                stream.close(null);
                return [0, 0, 0];
            }
            await writeAll(stream, pixbuf.read_pixel_bytes());
            return [pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_rowstride()];
        });
    }

    // Key presses and releases by evdev code, to the window that has the focus: not sent unless it
    // is the window (id 0: whichever has it, for releases).
    KeysAsync([id, keys], invocation) {
        this._answer(invocation, '(b)', async () => {
            if (id !== 0 && !takesInput(findWindow(id)))
                return [false];
            await this._sendKeys(keys);
            return [true];
        });
    }

    // Moves the pointer to the point of the layout, then presses or releases the left button; a
    // press only while the window has the focus.
    PointerAsync([id, x, y, action], invocation) {
        this._answer(invocation, '(b)', () => {
            if (action === PointerAction.PRESS && !takesInput(findWindow(id)))
                return [false];
            this._pointer.notify_absolute_motion(this._eventTime(), x, y);
            if (action !== PointerAction.MOVE) {
                this._pointer.notify_button(this._eventTime(), Clutter.BUTTON_PRIMARY,
                    action === PointerAction.PRESS ? Clutter.ButtonState.PRESSED : Clutter.ButtonState.RELEASED);
            }
            return [true];
        });
    }

    // The text as the input method's, where the focused window takes text from it (a native client
    // with a text field focused).
    CommitAsync([id, text], invocation) {
        this._answer(invocation, '(b)', async () => {
            const window = findWindow(id);
            if (!takesInput(window))
                return [false];
            // A native client turns its text input on once it has the keyboard: a window given the
            // focus a moment ago is waited for.
            if (window.get_client_type() === Meta.WindowClientType.WAYLAND) {
                await waitFor(() => Main.inputMethod.currentFocus !== null,
                    this._focusChanged + TEXT_INPUT_MILLIS - monotonicMillis());
            }
            if (!Main.inputMethod.currentFocus)
                return [false];
            await this._keysTaken();
            // The client takes the text once the shell tells it the input method is done, which
            // the shell defers: a text that came meanwhile would replace it, keys would overtake it.
            // The client tells the text around its cursor once it has taken it.
            const told = this._surroundingsTold;
            Main.inputMethod.commit(text);
            await waitFor(() => this._surroundingsTold > told, EVENT_MILLIS);
            return [true];
        });
    }

    // The text through the clipboard: the keys (the layout's paste chord) are pressed once it holds
    // the text, and the user's clipboard is given back once the window has taken it, or after the
    // wait. Whether the window asked for the text.
    PasteAsync([id, text, keys, waitMillis], invocation) {
        this._answer(invocation, '(b)', async () => {
            if (!takesInput(findWindow(id)))
                return [false];
            return [await keeper.paste(text, keys, waitMillis, k => this._sendKeys(k))];
        });
    }
}

let Me = null;

class Extension {
    constructor(extension) {
        Me = extension;
        this._service = null;
        this._object = null;
    }

    enable() {
        // <prefix>/share/gnome-shell/extensions/<uuid> serves <prefix>/bin/dorv-computer-use.
        const prefix = Me.dir.get_parent().get_parent().get_parent().get_parent();
        this._service = new Service(prefix.get_child('bin').get_child(PROGRAM).get_path());
        this._object = Gio.DBusExportedObject.wrapJSObject(INTERFACE, this._service);
        this._object.export(Gio.DBus.session, OBJECT_PATH);
    }

    disable() {
        this._object.unexport();
        this._object = null;
        this._service.destroy();
        this._service = null;
    }
}

function init(extension) {
    return new Extension(extension);
}
