"""Reads the resources of a Windows program (a PE file) as Windows shows them: the
version resource's numbers and strings, strings of the string table, and the
program's own manifest."""
import struct
import xml.etree.ElementTree as ElementTree

RT_STRING, RT_VERSION, RT_MANIFEST = 6, 16, 24
CREATEPROCESS_MANIFEST_RESOURCE_ID = 1


def _resources(pe_bytes):
    """{(type id, name id): data} of the first language of each resource."""
    pe = struct.unpack_from("<I", pe_bytes, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", pe_bytes, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", pe_bytes, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    resource_rva = struct.unpack_from("<I", pe_bytes, directories + 2 * 8)[0]
    table = optional + optional_size
    spans = [struct.unpack_from("<8xIIII", pe_bytes, table + 40 * i) for i in range(sections)]

    def offset(rva):
        for virtual_size, address, raw_size, raw in spans:
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw
        raise ValueError("RVA %#x lies in no section" % rva)

    base = offset(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<12xHH", pe_bytes, base + directory)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", pe_bytes, base + directory + 16 + 8 * i)
            yield name, target

    found = {}
    for type_id, names in entries(0):
        for name_id, languages in entries(names & 0x7FFFFFFF):
            _, leaf = next(entries(languages & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", pe_bytes, base + leaf)
            found[(type_id, name_id)] = pe_bytes[offset(rva):offset(rva) + size]
    return found


def _block(data, start):
    """One node of a version resource: (key, value bytes, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, start)
    end = start + length
    key_end = start + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[start + 6:key_end].decode("utf-16-le")
    value_start = (key_end + 2 + 3) & ~3
    value_size = value_length * 2 if kind == 1 else value_length
    value = data[value_start:value_start + value_size]
    children, child = [], (value_start + value_size + 3) & ~3
    while child < end:
        node = _block(data, child)
        children.append(node)
        child = (node[3] + 3) & ~3
    return key, value, children, end


def version_info(pe_bytes):
    """(file version numbers, product version numbers, {string name: text})."""
    data = _resources(pe_bytes)[(RT_VERSION, 1)]
    key, fixed, children, _ = _block(data, 0)
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
    assert key == "VS_VERSION_INFO" and signature == 0xFEEF04BD, "no version resource"

    def numbers(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for child_key, _, tables, _ in children:
        if child_key == "StringFileInfo":
            for _, _, values, _ in tables:
                for name, text, _, _ in values:
                    strings[name] = text.decode("utf-16-le").rstrip("\0")
    return numbers(file_ms, file_ls), numbers(product_ms, product_ls), strings


def string(pe_bytes, string_id):
    """The text of one string of the string table, or None."""
    block = _resources(pe_bytes).get((RT_STRING, string_id // 16 + 1))
    if block is None:
        return None
    at = 0
    for index in range(16):
        length = struct.unpack_from("<H", block, at)[0]
        if index == string_id % 16:
            return block[at + 2:at + 2 + 2 * length].decode("utf-16-le") if length else None
        at += 2 + 2 * length
    return None


def manifest_identity(pe_bytes):
    """(name, version) of the assembly the program's manifest describes: the
    assemblyIdentity directly under its root, not those of its dependencies."""
    data = _resources(pe_bytes)[(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID)]
    root = ElementTree.fromstring(data)
    identity = root.find("{urn:schemas-microsoft-com:asm.v1}assemblyIdentity")
    assert identity is not None, "the manifest names no assembly of its own"
    return identity.get("name"), identity.get("version")
