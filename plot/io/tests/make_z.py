# Writes a file in the LZW ".Z" form of the Unix compress program (block mode, 16 bits):
#   python3 make_z.py <file> <file.Z>
# The result is checked with "gzip -dc", an independent decoder.
import sys
def compress(data, maxbits=16):
    out = bytearray([0x1f, 0x9d, 0x80 | maxbits])
    maxmax = 1 << maxbits
    table = {bytes([i]): i for i in range(256)}
    free_ent, n_bits = 257, 9
    maxcode = (1 << n_bits) - 1
    chunk = []                     # codes of the current group of 8
    bits = []
    def flush_group():
        nonlocal chunk
        acc, nb = 0, 0
        for c in chunk:
            acc |= c << nb
            nb += n_bits
        nbytes = n_bits if len(chunk) == 8 else (nb + 7) // 8
        out.extend(acc.to_bytes(n_bits, "little")[:nbytes] if len(chunk) == 8 else acc.to_bytes((nb + 7) // 8, "little"))
        chunk = []
    def pad_group():
        nonlocal chunk
        acc, nb = 0, 0
        for c in chunk:
            acc |= c << nb
            nb += n_bits
        out.extend(acc.to_bytes(n_bits, "little"))
        chunk = []
    def emit(code):
        nonlocal n_bits, maxcode
        chunk.append(code)
        if len(chunk) == 8:
            flush_group()
        if free_ent > maxcode:
            if chunk:
                pad_group()
            n_bits += 1
            maxcode = maxmax if n_bits == maxbits else (1 << n_bits) - 1
    w = b""
    for b in data:
        wc = w + bytes([b])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if free_ent < maxmax:
            table[wc] = free_ent
            free_ent += 1
        w = bytes([b])
    if w:
        emit(table[w])
    if chunk:
        flush_group()
    return bytes(out)
open(sys.argv[2], "wb").write(compress(open(sys.argv[1], "rb").read()))
