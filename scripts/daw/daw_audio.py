#!/usr/bin/env python3
"""Audio and state helpers of scripts/test-daw.sh (standard library only).

  fill LEFT.wav RIGHT.wav STEREO.wav   overwrite a recorded take with the test signal (same length)
                                       and write the same signal, after PREROLL samples of silence,
                                       as one stereo file for corvane-render
  state-vst3 SESSION.ardour OUT        the plug-in's own state block from a VST3 insert
  state-lv2 SESSION_DIR OUT            the plug-in's own state block from the latest LV2 state
  lv2-preset STATE URI LABEL BUNDLE    an LV2 user preset bundle restoring that state block
  compare EXPORT.wav RENDER.wav LATENCY LIMIT_DB
                                       residual (dB, worst channel) of the export against the
                                       render shifted by the pre-roll and the latency; exit 1
                                       above the limit
"""
import base64
import math
import os
import re
import struct
import sys


# Silence ahead of the signal in the reference render. Ardour runs the plug-in long before it
# exports, so per-block smoothing (the filter cutoffs) has settled; the render settles on this
# silence instead. A multiple of 4096 keeps the pitch shifters' frame grid where it is.
PREROLL = 24 * 4096


def read_wav(path):
    """Channels of a 32-bit float WAV as lists, and its rate."""
    data = open(path, 'rb').read()
    if data[:4] != b'RIFF' or data[8:12] != b'WAVE':
        raise SystemExit('%s: not a WAV file' % path)
    fmt, samples, at = None, None, 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if chunk == b'fmt ':
            fmt = struct.unpack('<HHIIHH', body[:16])
        elif chunk == b'data':
            samples = body
        at += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise SystemExit('%s: no format or data chunk' % path)
    tag, channels, rate, _, _, bits = fmt
    if tag == 0xFFFE:  # extensible: Ardour's float exports
        tag = 3
    if tag != 3 or bits != 32:
        raise SystemExit('%s: not 32-bit float' % path)
    frames = len(samples) // (4 * channels)
    values = struct.unpack('<%df' % (frames * channels), samples[:frames * channels * 4])
    return rate, [list(values[c::channels]) for c in range(channels)]


def write_wav(path, rate, channels):
    frames = len(channels[0])
    interleaved = [channels[c][i] for i in range(frames) for c in range(len(channels))]
    data = struct.pack('<%df' % len(interleaved), *interleaved)
    fmt = struct.pack('<HHIIHH', 3, len(channels), rate, rate * 4 * len(channels), 4 * len(channels), 32)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', len(data)) + data
    with open(path + '.part', 'wb') as out:
        out.write(b'RIFF' + struct.pack('<I', len(body)) + body)
    os.replace(path + '.part', path)


def test_signal(rate, frames, side):
    """Decaying noise bursts every 0.75 s over a quiet tone, different on each side."""
    seed, out, burst = 12345 + side, [], int(rate * 0.75)
    for i in range(frames):
        seed = (seed * 1103515245 + 12345) & 0x7fffffff
        noise = seed / 0x3fffffff - 1.0
        envelope = math.exp(-(i % burst) / (rate * 0.05))
        tone = math.sin(2.0 * math.pi * (330.0 + 110.0 * side) * i / rate)
        out.append(struct.unpack('<f', struct.pack('<f', 0.4 * envelope * noise + 0.1 * tone))[0])
    return out


def fill(left, right, stereo):
    signals = []
    for side, path in enumerate((left, right)):
        rate, channels = read_wav(path)
        signals.append(test_signal(rate, len(channels[0]), side))
        write_wav(path, rate, [signals[-1]])
    write_wav(stereo, rate, [[0.0] * PREROLL + signal for signal in signals])


# JUCE's LV2 wrapper stores the state as juce::MemoryBlock's base64 text: the byte count, ".",
# then six bits per character from this table, least significant bits first.
JUCE_BASE64 = '.ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+'


def juce_base64_decode(text):
    count, _, chars = text.partition('.')
    bits, held, out = 0, 0, bytearray()
    for char in chars:
        bits |= JUCE_BASE64.index(char) << held
        held += 6
        while held >= 8:
            out.append(bits & 0xff)
            bits >>= 8
            held -= 8
    return bytes(out[:int(count)])


def juce_base64_encode(data):
    bits, held, out = 0, 0, []
    for byte in data:
        bits |= byte << held
        held += 8
        while held >= 6:
            out.append(JUCE_BASE64[bits & 0x3f])
            bits >>= 6
            held -= 6
    if held > 0:
        out.append(JUCE_BASE64[bits & 0x3f])
    return '%d.%s' % (len(data), ''.join(out))


def vst3_component_state(preset):
    """The 'Comp' chunk of a VST3 preset stream (header, chunks, chunk list)."""
    if preset[:4] != b'VST3':
        raise SystemExit('VST3 chunk: no VST3 header')
    list_offset = struct.unpack('<q', preset[40:48])[0]
    if preset[list_offset:list_offset + 4] != b'List':
        raise SystemExit('VST3 chunk: no chunk list')
    count = struct.unpack('<i', preset[list_offset + 4:list_offset + 8])[0]
    for i in range(count):
        entry = list_offset + 8 + i * 20
        chunk_id = preset[entry:entry + 4]
        offset, size = struct.unpack('<qq', preset[entry + 4:entry + 20])
        if chunk_id == b'Comp':
            return preset[offset:offset + size]
    raise SystemExit('VST3 chunk: no component state')


def state_vst3(session, out):
    text = open(session, encoding='utf-8').read()
    found = re.search(r'<vst3[ >].*?<chunk>([^<]*)</chunk>', text, re.S)
    if not found:
        raise SystemExit('%s: no VST3 plug-in state' % session)
    state = vst3_component_state(base64.b64decode(found.group(1)))
    open(out, 'wb').write(state)


def state_lv2(session_dir, out):
    candidates = []
    for root, _, files in os.walk(os.path.join(session_dir, 'plugins')):
        if 'state.ttl' in files:
            number = re.search(r'state(\d+)$', root)
            candidates.append((int(number.group(1)) if number else -1, os.path.join(root, 'state.ttl')))
    if not candidates:
        raise SystemExit('%s: no LV2 plug-in state' % session_dir)
    text = open(max(candidates)[1], encoding='utf-8').read()
    found = re.search(r':StateString>\s*"([^"]*)"', text)
    if not found:
        raise SystemExit('%s: no Corvane state string' % max(candidates)[1])
    open(out, 'wb').write(juce_base64_decode(found.group(1)))


def lv2_preset(state, plugin_uri, label, bundle):
    """An LV2 user preset bundle restoring this plug-in state, as a host saves one."""
    os.makedirs(bundle, exist_ok=True)
    encoded = juce_base64_encode(open(state, 'rb').read())
    prefixes = ('@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n'
                '@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n'
                '@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n'
                '@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n')
    with open(os.path.join(bundle, 'manifest.ttl'), 'w') as out:
        out.write(prefixes + '<preset.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n'
                  '\trdfs:seeAlso <preset.ttl> .\n' % plugin_uri)
    with open(os.path.join(bundle, 'preset.ttl'), 'w') as out:
        out.write(prefixes + '<>\n\ta pset:Preset ;\n\tlv2:appliesTo <%s> ;\n\trdfs:label "%s" ;\n'
                  '\tstate:state [\n\t\t<%s:StateString> "%s"\n\t] .\n' % (plugin_uri, label, plugin_uri, encoded))


def compare(exported, rendered, latency, limit_db):
    rate, a = read_wav(exported)
    _, b = read_wav(rendered)
    latency += PREROLL
    frames = min(len(a[0]), len(b[0]) - latency)
    worst = -math.inf
    for channel in range(2):
        x, y = a[channel], b[channel]
        signal = sum(v * v for v in x[:frames])
        error = sum((x[i] - y[i + latency]) ** 2 for i in range(frames))
        if signal <= 0.0:
            raise SystemExit('%s: channel %d is silent' % (exported, channel + 1))
        db = 10.0 * math.log10(error / signal) if error > 0.0 else -math.inf
        worst = max(worst, db)
    print('%.1f' % worst if worst > -math.inf else '-inf')
    return 0 if worst < limit_db else 1


def main(argv):
    if len(argv) >= 4 and argv[0] == 'fill':
        fill(argv[1], argv[2], argv[3])
    elif len(argv) == 3 and argv[0] == 'state-vst3':
        state_vst3(argv[1], argv[2])
    elif len(argv) == 3 and argv[0] == 'state-lv2':
        state_lv2(argv[1], argv[2])
    elif len(argv) == 5 and argv[0] == 'lv2-preset':
        lv2_preset(argv[1], argv[2], argv[3], argv[4])
    elif len(argv) == 5 and argv[0] == 'compare':
        return compare(argv[1], argv[2], int(argv[3]), float(argv[4]))
    else:
        raise SystemExit(__doc__)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
