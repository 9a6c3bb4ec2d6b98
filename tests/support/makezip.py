#!/usr/bin/env python3
"""Writes ZIP archives for the package tests from a JSON description on stdin.

Mode "zipfile" uses Python's zipfile module, an independent ZIP writer (optionally forcing ZIP64
records). Mode "raw" writes every header by hand so a test can state fields no honest writer
produces: raw name bytes, flag bits, entry types, sizes and offsets that lie, ZIP64 records that
disagree with the classic ones.
"""
import base64
import json
import struct
import sys
import zipfile
import zlib


def data_of(entry):
    if "fill" in entry:
        return entry["fill"].encode() * entry.get("repeat", 1)
    return base64.b64decode(entry.get("data", ""))


def write_zipfile(spec):
    with zipfile.ZipFile(spec["output"], "w", allowZip64=True) as archive:
        for entry in spec["entries"]:
            name = base64.b64decode(entry["name"]).decode("utf-8")
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED if entry.get("deflate", True) else zipfile.ZIP_STORED
            if "external_attr" in entry:
                info.external_attr = entry["external_attr"]
            elif name.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
            else:
                info.external_attr = 0o100644 << 16
            data = data_of(entry)
            if entry.get("force_zip64", False) and not name.endswith("/"):
                with archive.open(info, "w", force_zip64=True) as stream:
                    stream.write(data)
            else:
                archive.writestr(info, data)


def write_raw(spec):
    out = bytearray()
    central = bytearray()
    count = 0
    # "bulk": N empty stored files f0 .. f<N-1>, for tests of the entry-count limit.
    for i in range(spec.get("bulk", 0)):
        name = b"f%d" % i
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 0, 0, 0x5821, 0, 0, 0, len(name), 0) + name
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 20, 0, 0, 0, 0x5821, 0, 0, 0, len(name),
                               0, 0, 0, 0, 0o100644 << 16, offset) + name
        count += 1
    for entry in spec.get("entries", []):
        name = bytes.fromhex(entry["name_hex"])
        data = data_of(entry)
        method = entry.get("method", 8)
        if method == 8:
            compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
            payload = compressor.compress(data) + compressor.flush()
        else:
            payload = data
        crc = zlib.crc32(data) & 0xFFFFFFFF
        flags = entry.get("flags", 0x0800)
        offset = len(out)
        zip64 = entry.get("zip64", False)
        local_extra = struct.pack("<HHQQ", 1, 16, len(data), len(payload)) if zip64 else b""
        size32 = 0xFFFFFFFF if zip64 else len(data)
        comp32 = 0xFFFFFFFF if zip64 else len(payload)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 45 if zip64 else 20, flags, method, 0, 0x5821, crc,
                           comp32, size32, len(name), len(local_extra)) + name + local_extra + payload
        cd_size = entry.get("cd_uncompressed", len(data))
        cd_comp = entry.get("cd_compressed", len(payload))
        cd_offset = entry.get("cd_offset", offset)
        if zip64:
            extra = struct.pack("<HHQQQ", 1, 24, cd_size, cd_comp, cd_offset)
            fields = (0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF)
        else:
            extra = b""
            fields = (cd_comp, cd_size, cd_offset)
        attr = entry.get("external_attr", 0o100644 << 16)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 45 if zip64 else 20, flags, method, 0,
                               0x5821, crc, fields[0], fields[1], len(name), len(extra), 0, 0, 0, attr,
                               fields[2]) + name + extra
        count += 1
    cd_offset = len(out)
    out += central
    if spec.get("zip64_end", False) or count > 0xFFFF:
        end64 = len(out)
        entries64 = spec.get("zip64_count", count)
        out += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, entries64, entries64, len(central), cd_offset)
        out += struct.pack("<IIQI", 0x07064B50, 0, end64, 1)
        classic = spec.get("eocd_count", 0xFFFF)
        out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, classic, classic, 0xFFFFFFFF, 0xFFFFFFFF, 0)
    else:
        classic = spec.get("eocd_count", count)
        out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, classic, classic, len(central), cd_offset, 0)
    if "truncate" in spec:
        out = out[: spec["truncate"]]
    with open(spec["output"], "wb") as handle:
        handle.write(out)


def main():
    spec = json.load(sys.stdin)
    if spec.get("mode", "zipfile") == "raw":
        write_raw(spec)
    else:
        write_zipfile(spec)


if __name__ == "__main__":
    main()
