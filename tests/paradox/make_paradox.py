#!/usr/bin/env python3
"""Writes Borland Paradox 7 tables for the import's tests and benchmarks.

    make_paradox.py OUT --fixture full [--codepage CP] [--pictures JPG]
    make_paradox.py OUT --stamps N [--codepage CP] [--pictures JPG]

The tables go into OUT/Data, pictures into OUT/Billeder/<Num>.jpg, and
OUT/expected.json tells what an import of OUT has to find.
"""

import argparse
import base64
import json
import os
import shutil
import struct
import sys
from dataclasses import dataclass

HEADER_SIZE = 0x800
FILE_TYPE_NON_INDEXED = 2
FILE_VERSION_P7 = 0x0C
DATA_HEADER_VERSION = 0x010C
TABLE_NAME_SIZE = 261
FIELD_INFO_START = 0x78
BLOCK_HEADER_SIZE = 6

MB_CHUNK = 4096
SUB_HEADER_SIZE = 12
SUB_ENTRIES = 64
SUB_DATA_START = 336          # after the entry table, 16-byte aligned
SUB_LIMIT = 2048              # bigger blobs get a block of their own

CODECS = {437: 'cp437', 850: 'cp850', 865: 'cp865', 1252: 'cp1252'}

TYPE_CODES = {'A': 0x01, 'D': 0x02, 'S': 0x03, 'I': 0x04, '$': 0x05,
              'N': 0x06, 'L': 0x09, 'M': 0x0C, 'B': 0x0D, 'T': 0x14,
              '+': 0x16}
FIXED_SIZES = {'D': 4, 'S': 2, 'I': 4, '$': 8, 'N': 8, 'L': 1, 'T': 4,
               '+': 4}

SHORT_NULL = b'\0\0'
LONG_NULL = b'\0\0\0\0'
DOUBLE_NULL = bytes(8)
BLOB_POINTER = struct.Struct('<IIH')


@dataclass(frozen=True)
class Field:
    name: str
    type: str           # Paradox's letter: A D S I $ N L M B T +
    length: int = 0     # width of an A field, leader of an M or B field

    @property
    def size(self):
        if self.type == 'A':
            return self.length
        if self.type in 'MB':
            return self.length + BLOB_POINTER.size
        return FIXED_SIZES[self.type]

    def describe(self):
        return {'name': self.name, 'type': self.type, 'size': self.size}


@dataclass
class Table:
    file_name: str
    fields: list
    rows: list                  # Python values in field order, None = NULL
    code_page: int = 1252
    max_table_size: int = 4     # block size in KiB
    auto_inc: int = 0
    layout: list = None         # [(block number, records)] in chain order


# --- Field encodings -----------------------------------------------------

def short_bytes(value):
    if value is None:
        return SHORT_NULL
    # -32768 would come out as 0x0000, which reads as NULL.
    if not -32767 <= value <= 32767:
        raise ValueError(f'short out of range: {value}')
    return struct.pack('>H', (value & 0xFFFF) ^ 0x8000)


def long_bytes(value):
    if value is None:
        return LONG_NULL
    if not -0x7FFFFFFF <= value <= 0x7FFFFFFF:
        raise ValueError(f'long out of range: {value}')
    return struct.pack('>I', (value & 0xFFFFFFFF) ^ 0x80000000)


def double_bytes(value):
    if value is None:
        return DOUBLE_NULL
    bits, = struct.unpack('>Q', struct.pack('>d', value))
    # Flipping makes the bytes sort like the numbers; by the sign bit,
    # not by value >= 0, so that -0.0 survives too.
    if bits >> 63:
        bits ^= 0xFFFFFFFFFFFFFFFF
    else:
        bits |= 1 << 63
    return struct.pack('>Q', bits)


def fit_text(text, codec, size=None):
    """The bytes Paradox holds for text, and the text they read back as."""
    raw = text.encode(codec, 'replace')
    if size is not None:
        raw = raw[:size]
    return raw, raw.decode(codec)


class MemoFile:
    """Lays out the blobs that do not fit their leader as a .MB file."""

    def __init__(self):
        header = bytearray(MB_CHUNK)
        struct.pack_into('<BH', header, 0, 0, 1)
        self.blocks = [header]
        self.chunks = 1
        self.sub = None             # the suballocated block being filled
        self.sub_chunk = 0
        self.sub_next_entry = 0
        self.sub_next_unit = 0
        self.count = 0

    def add(self, data):
        """Stores data; returns the offset and modifier number for the
        record's pointer."""
        self.count += 1
        # Each blob gets a modifier number of its own.
        modifier = (self.count - 1) % 0xFFFF + 1
        if len(data) <= SUB_LIMIT:
            return self._add_suballocated(data, modifier), modifier
        chunks = -(-(9 + len(data)) // MB_CHUNK)
        block = bytearray(chunks * MB_CHUNK)
        struct.pack_into('<BHIH', block, 0, 2, chunks, len(data), modifier)
        block[9:9 + len(data)] = data
        offset = self.chunks * MB_CHUNK
        self.blocks.append(block)
        self.chunks += chunks
        return offset | 0xFF, modifier

    def _add_suballocated(self, data, modifier):
        units = -(-len(data) // 16)
        if (self.sub is None or self.sub_next_entry == SUB_ENTRIES
                or self.sub_next_unit + units > MB_CHUNK // 16):
            self.sub = bytearray(MB_CHUNK)
            struct.pack_into('<BH', self.sub, 0, 3, 1)
            self.sub_chunk = self.chunks
            self.sub_next_entry = 0
            self.sub_next_unit = SUB_DATA_START // 16
            self.blocks.append(self.sub)
            self.chunks += 1
        index = self.sub_next_entry
        start = self.sub_next_unit * 16
        # The last byte counts the bytes in the last 16-byte unit, 1 to 16,
        # so that (units - 1) * 16 + it gives the length.
        last = (len(data) - 1) % 16 + 1
        struct.pack_into('<BBHB', self.sub, SUB_HEADER_SIZE + 5 * index,
                         self.sub_next_unit, units, modifier, last)
        self.sub[start:start + len(data)] = data
        self.sub_next_entry += 1
        self.sub_next_unit += units
        return self.sub_chunk * MB_CHUNK | index

    def write(self, path):
        with open(path, 'wb') as out:
            for block in self.blocks:
                out.write(block)


def blob_field(field, data, memo_file):
    """Leader plus pointer; short data stays in the leader alone."""
    leader = field.length
    head = data[:leader].ljust(leader, b'\0')
    if len(data) <= leader:
        return head + BLOB_POINTER.pack(0, len(data), 0)
    offset, modifier = memo_file.add(data)
    return head + BLOB_POINTER.pack(offset, len(data), modifier)


def encode_field(field, value, codec, memo_file):
    """Returns the field's bytes and the value as expected.json states it."""
    kind = field.type
    if kind in 'AMB' and not value:
        return bytes(field.size), None     # Paradox has no empty string
    if kind == 'A':
        raw, text = fit_text(value, codec, field.size)
        return raw.ljust(field.size, b'\0'), text
    if kind == 'M':
        raw, text = fit_text(value, codec)
        return blob_field(field, raw, memo_file), text
    if kind == 'B':
        return (blob_field(field, value, memo_file),
                base64.b64encode(value).decode('ascii'))
    if kind == 'S':
        return short_bytes(value), value
    if kind in 'I+':
        return long_bytes(value), value
    if kind in '$N':
        return double_bytes(value), None if value is None else float(value)
    if kind == 'L':
        if value is None:
            return b'\0', None
        return (b'\x81' if value else b'\x80'), bool(value)
    if kind == 'D':
        if value is None:
            return LONG_NULL, None
        return long_bytes(value.toordinal()), value.isoformat()
    if kind == 'T':
        if value is None:
            return LONG_NULL, None
        ms = ((value.hour * 60 + value.minute) * 60 + value.second) * 1000 \
            + value.microsecond // 1000
        return long_bytes(ms), value.isoformat(timespec='milliseconds')
    raise ValueError(f'unknown field type {kind!r}')


# --- Table files ---------------------------------------------------------

def build_header(table_name, fields, code_page, record_size, max_table_size,
                 num_records, file_blocks, first_block, last_block, auto_inc):
    codec = CODECS[code_page]
    header = bytearray(HEADER_SIZE)
    struct.pack_into('<HHBBIHHHH', header, 0x00, record_size, HEADER_SIZE,
                     FILE_TYPE_NON_INDEXED, max_table_size, num_records,
                     file_blocks, file_blocks, first_block, last_block)
    struct.pack_into('<HH', header, 0x21, len(fields), 0)
    struct.pack_into('<BBH', header, 0x38, 0, FILE_VERSION_P7, file_blocks)
    struct.pack_into('<I', header, 0x49, auto_inc)
    struct.pack_into('<HHIIHHHH', header, 0x58, DATA_HEADER_VERSION,
                     DATA_HEADER_VERSION, 0, 0, len(fields) + 1, 0,
                     len(fields), code_page)

    pos = FIELD_INFO_START
    for f in fields:
        if f.size > 255:
            raise ValueError(f'{f.name}: field too wide')
        struct.pack_into('BB', header, pos, TYPE_CODES[f.type], f.size)
        pos += 2
    # Table name pointer and one pointer per field name, all unused on disk.
    pos += 4 + 4 * len(fields)
    name = table_name.encode(codec)[:TABLE_NAME_SIZE - 1]
    header[pos:pos + len(name)] = name
    pos += TABLE_NAME_SIZE
    tail = bytearray()
    for f in fields:
        tail += f.name.encode(codec) + b'\0'
    for number in range(1, len(fields) + 1):
        tail += struct.pack('<H', number)
    tail += b'ascii\0'
    if pos + len(tail) > HEADER_SIZE:
        raise ValueError(f'{table_name}: header too small')
    header[pos:pos + len(tail)] = tail
    return header


def sequential_layout(num_records, per_block):
    full, rest = divmod(num_records, per_block)
    counts = [per_block] * full + ([rest] if rest else [])
    return [(number, count) for number, count in enumerate(counts, 1)]


def write_db(path, fields, records, code_page=1252, max_table_size=4,
             auto_inc=0, layout=None):
    """Writes encoded records into blocks chained in layout's order."""
    record_size = sum(f.size for f in fields)
    block_size = max_table_size * 0x400
    per_block = (block_size - BLOCK_HEADER_SIZE) // record_size
    if per_block < 1:
        raise ValueError(f'{path}: a record does not fit a block')
    if layout is None:
        layout = sequential_layout(len(records), per_block)
    numbers = [number for number, _ in layout]
    if sorted(numbers) != list(range(1, len(layout) + 1)):
        raise ValueError(f'{path}: blocks must be numbered 1..n')
    if sum(count for _, count in layout) != len(records):
        raise ValueError(f'{path}: layout does not hold every record')
    if len(layout) > 0xFFFF:
        raise ValueError(f'{path}: too many blocks')

    body = bytearray(len(layout) * block_size)
    done = 0
    for position, (number, count) in enumerate(layout):
        if count > per_block:
            raise ValueError(f'{path}: block {number} overfull')
        following = numbers[position + 1] if position + 1 < len(layout) else 0
        preceding = numbers[position - 1] if position > 0 else 0
        start = (number - 1) * block_size
        struct.pack_into('<HHh', body, start, following, preceding,
                         (count - 1) * record_size)
        data = b''.join(records[done:done + count])
        body[start + BLOCK_HEADER_SIZE:
             start + BLOCK_HEADER_SIZE + len(data)] = data
        done += count

    header = build_header(os.path.basename(path), fields, code_page,
                          record_size, max_table_size, len(records),
                          len(layout), numbers[0] if numbers else 0,
                          numbers[-1] if numbers else 0, auto_inc)
    with open(path, 'wb') as out:
        out.write(header)
        out.write(body)
    return {'codePage': code_page, 'blockSize': block_size,
            'recordSize': record_size, 'fileBlocks': len(layout),
            'firstBlock': numbers[0] if numbers else 0}


def memo_file_name(file_name):
    return os.path.splitext(file_name)[0] + '.MB'


def has_blobs(fields):
    return any(f.type in 'MB' for f in fields)


def write_table(folder, table):
    """Writes one table (and its .MB) and returns its expected.json entry."""
    codec = CODECS[table.code_page]
    memo_file = MemoFile() if has_blobs(table.fields) else None
    encoded, expected = [], []
    for row in table.rows:
        if len(row) != len(table.fields):
            raise ValueError(f'{table.file_name}: row of wrong width')
        parts, values = [], {}
        for f, value in zip(table.fields, row):
            raw, values[f.name] = encode_field(f, value, codec, memo_file)
            parts.append(raw)
        encoded.append(b''.join(parts))
        expected.append(values)
    return finish_table(folder, table, encoded, memo_file, expected)


def finish_table(folder, table, encoded, memo_file, expected_records):
    """Writes encoded records and the .MB; returns the expected.json entry."""
    path = os.path.join(folder, table.file_name)
    entry = write_db(path, table.fields, encoded, table.code_page,
                     table.max_table_size, table.auto_inc, table.layout)
    entry['memoFile'] = None
    if memo_file is not None:
        entry['memoFile'] = memo_file_name(table.file_name)
        memo_file.write(os.path.join(folder, entry['memoFile']))
    entry['fields'] = [f.describe() for f in table.fields]
    entry['recordCount'] = len(encoded)
    entry['autoIncrement'] = table.auto_inc
    if expected_records is not None:
        entry['records'] = expected_records
    return entry


# --- Albumino's tables ---------------------------------------------------

STAMP_FIELDS = [
    Field('Land', 'A', 30), Field('Katalog', 'A', 20), Field('RegNr', 'S'),
    Field('Serie', 'A', 30), Field('Art', 'A', 30), Field('Num', '+'),
    Field('Paalydende', 'A', 10), Field('VaerdiUbrugt', '$'),
    Field('Ekstra', 'A', 8), Field('Katalognr', 'A', 10),
    Field('Anskaffet', 'A', 10), Field('Udgivet', 'A', 10),
    Field('Motiv', 'A', 30), Field('Type', 'A', 30), Field('Farve', 'A', 30),
    Field('Takning', 'A', 30), Field('Kvalitet', 'A', 30),
    Field('Vandmarke', 'A', 30), Field('Notater', 'M', 240),
    Field('Billede', 'B', 0), Field('Antal', 'S'), Field('Stempel', 'A', 9),
    Field('Ialt', '$'), Field('Aarstal', 'S'), Field('Kunstner', 'A', 30),
    Field('Stemplet', 'S'), Field('Ustemplet', 'S'), Field('Ubrugt', 'S'),
    Field('VaerdiStemplet', '$'), Field('VaerdiUstemplet', '$'),
    Field('Katalogvardi', '$'),
]
STAMP_NAMES = [f.name for f in STAMP_FIELDS]

CONFIG_FIELDS = [Field('Hojde', 'I'), Field('Bredde', 'I'),
                 Field('Sprog', 'S')]

# File name, field name, code page of each one-column lookup table.
LOOKUPS = [
    ('Tmb_Land.db', 'Land', 1252),
    ('Tmb_Kata.db', 'Katalog', 850),
    ('Tmb_Seri.db', 'Serie', 865),
    ('Tmb_Farv.db', 'Farve', 1252),
    ('Tmb_Art.db', 'Art', 1252),
    ('Tmb_Type.db', 'Type', 1252),
    ('Tmb_Kval.db', 'Kvalitet', 1252),
]
LOOKUP_WIDTHS = {'Katalog': 20}

STAMP_TABLE = 'Tmb_Mark.DB'
CONFIG_TABLE = 'Config.DB'


def lookup_table(file_name, column, code_page, values):
    fields = [Field(column, 'A', LOOKUP_WIDTHS.get(column, 30))]
    return Table(file_name, fields, [[v] for v in values], code_page)


def config_table():
    return Table(CONFIG_TABLE, CONFIG_FIELDS, [[700, 900, 3]])


def stamp_row(**values):
    unknown = set(values) - set(STAMP_NAMES)
    if unknown:
        raise ValueError(f'no such fields: {sorted(unknown)}')
    return [values.get(name) for name in STAMP_NAMES]


def numbered_lines(length, words):
    """CR LF separated numbered lines cut to length; a misplaced chunk shows
    as a line number out of order."""
    lines, size, number = [], 0, 1
    while size < length:
        line = f'Linje {number:05d}: {words}\r\n'
        lines.append(line)
        size += len(line)
        number += 1
    return ''.join(lines)[:length]


def prose(length, words):
    """Text of one paragraph, cut to exactly length characters."""
    return ((words + ' ') * (length // (len(words) + 1) + 1))[:length]


def picture_bytes(length, seed):
    """Binary filler with every byte value, zeros included."""
    head = b'\xff\xd8\xff\xe0'
    body = bytes((k * 37 + seed) % 256 for k in range(length - len(head)))
    return head + body


FULL_LOOKUP_VALUES = {
    'Tmb_Land.db': ['Danmark', 'Færøerne', 'Grønland', 'Åland',
                    'Dansk Vestindien', 'Sønderjylland', 'Østrig',
                    'Curaçao'],
    'Tmb_Kata.db': ['Facit', 'AFA', 'facit', 'AFA', 'Michel',
                    'Stanley Gibbons', 'Färöer-Spezial', 'Yvert & Tellier'],
    'Tmb_Seri.db': ['Tofirkant', 'Bølgelinier', 'Brofrimærker',
                    'Isbjørn', 'Fugle på Færøerne', 'Åländska fyrar',
                    'Weiß & Müller', 'Léopold II'],
    'Tmb_Farv.db': ['Blå', 'Rød', 'Grøn', None, 'Brunlilla', 'Rosé',
                    'blå'],
    'Tmb_Art.db': ['Frimærke', 'Helsag', 'Brev', 'Miniark', 'Hæfte',
                   'Førstedagsbrev'],
    'Tmb_Type.db': ['Tofirkant', 'Bølgelinie', 'Posthorn', 'Chr. X',
                    'Frederik VIII'],
    'Tmb_Kval.db': ['Luksus', 'Pragt', 'Meget fin', 'Fin', 'Très fin',
                    'Middel', 'Defekt'],
}

EXACT_30 = 'Ærøskøbing havn og Øresundsbro'

# Which physical block holds which records: the chain starts at block 2,
# runs through an empty block 6, and ends at block 7.
FULL_STAMP_LAYOUT = [(2, 2), (1, 2), (3, 1), (6, 0), (4, 2), (8, 2), (5, 1),
                     (7, 2)]
FULL_AUTO_INC = 57
FULL_PICTURES = [1, 8, 21, 40]


def full_stamp_rows():
    inline_crlf = ('Købt hos Frimærkehuset.\r\nAttest: Møller.\r\n'
                   'Stemplet Tórshavn.\r\nPæn kvalitet, ingen fejl, '
                   'ingen tynde steder.')
    exactly_leader = prose(240, 'Præcis så lang som forløberen: '
                           'æøå ÆØÅ é ü ß.')
    just_over = prose(241, 'Én byte for lang til forløberen, så den må i '
                      'MB-filen: æøå.')
    return [
        stamp_row(Land='Danmark', Katalog='Facit', RegNr=1, Serie='Tofirkant',
                  Art='Frimærke', Num=1, Paalydende='2 RBS',
                  VaerdiUbrugt=1234567.89, Ekstra='I', Katalognr='1',
                  Anskaffet='14.05.1998', Udgivet='01.04.1851',
                  Motiv='Rigsvåben med krone', Type='Tofirkant', Farve='Blå',
                  Takning='Utakket', Kvalitet='Pragt', Vandmarke='Krone',
                  Notater='Købt på auktion i Århus. Fin stempling.',
                  Antal=1, Stempel='Nr. 1', Ialt=1234567.89, Aarstal=1851,
                  Kunstner='M. W. Ferslew', Stemplet=1, Ustemplet=0, Ubrugt=0,
                  VaerdiStemplet=25000.0, VaerdiUstemplet=0.0,
                  Katalogvardi=30000.0),
        stamp_row(Land='Danmark', Katalog='AFA', RegNr=2, Serie='Tofirkant',
                  Art='Frimærke', Num=2, Paalydende='4 RBS',
                  VaerdiUbrugt=0.0, Katalognr='2', Anskaffet='1999',
                  Udgivet='1851', Motiv=EXACT_30, Type='Tofirkant',
                  Farve='Brunlilla', Takning='Utakket', Kvalitet='Fin',
                  Vandmarke='Krone', Antal=0, Stempel='Kbh.', Ialt=0.0,
                  Aarstal=1851, Kunstner='Émile Bérard', Stemplet=0,
                  Ustemplet=1, Ubrugt=0, VaerdiStemplet=0.0,
                  VaerdiUstemplet=450.5, Katalogvardi=600.0),
        stamp_row(Land='Færøerne', Katalog='Facit', RegNr=3,
                  Serie='Brofrimærker', Art='Frimærke', Num=3,
                  Paalydende='20 øre', VaerdiUbrugt=12.35, Ekstra='a',
                  Katalognr='F1', Anskaffet='03.02.1976', Udgivet='1975',
                  Motiv='Tórshavn havn', Type='Offset', Farve='Grøn',
                  Takning='13½', Kvalitet='Luksus', Vandmarke='Uden',
                  Notater=inline_crlf, Antal=3, Stempel='Tórshavn',
                  Ialt=37.05, Aarstal=1975, Kunstner='Zacharias Heinesen',
                  Stemplet=2, Ustemplet=1, Ubrugt=1, VaerdiStemplet=8.0,
                  VaerdiUstemplet=12.35, Katalogvardi=15.0),
        stamp_row(Land='Færøerne', Katalog='Michel', RegNr=5,
                  Serie='Fugle på Færøerne', Art='Miniark', Num=5,
                  Paalydende='1 kr', VaerdiUbrugt=0.01, Ekstra='Blok 1',
                  Katalognr='F5', Anskaffet='1980', Udgivet='1978',
                  Motiv='Lunde på klippe', Type='Rastertryk',
                  Farve='Flerfarvet',
                  Takning='14', Kvalitet='Meget fin', Vandmarke='Ingen',
                  Notater=exactly_leader, Antal=1, Stempel='Klaksvík',
                  Ialt=0.01, Aarstal=1978, Kunstner='Jürgen Weiß',
                  Stemplet=0, Ustemplet=1, Ubrugt=1, VaerdiStemplet=0.01,
                  VaerdiUstemplet=0.01, Katalogvardi=0.01),
        stamp_row(Land='Grønland', Katalog='AFA', RegNr=8, Serie='Isbjørn',
                  Art='Frimærke', Num=8, Paalydende='5 øre',
                  VaerdiUbrugt=3.5, Ekstra='b', Katalognr='G8',
                  Anskaffet='31.12.2001', Udgivet='1938',
                  Motiv='Isbjørn på isflage', Type='Stålstik', Farve='Blå',
                  Takning='13', Kvalitet='Pragt', Vandmarke='Bølgelinier',
                  Notater=just_over, Billede=picture_bytes(700, 11), Antal=2,
                  Stempel='Godthåb', Ialt=7.0, Aarstal=1938,
                  Kunstner='Czeslaw Slania', Stemplet=1, Ustemplet=1,
                  Ubrugt=0, VaerdiStemplet=2.75, VaerdiUstemplet=3.5,
                  Katalogvardi=4.0),
        stamp_row(Land='Grønland', Katalog='Facit', RegNr=-32767,
                  Serie='Isbjørn', Art='Helsag', Num=13, Paalydende='10 øre',
                  VaerdiUbrugt=-12.35, Ekstra='c', Katalognr='G13',
                  Anskaffet='1995', Udgivet='1945', Motiv='Hundeslæde',
                  Type='Stålstik', Farve='Rød', Takning='13¼',
                  Kvalitet='Defekt', Vandmarke='Krone',
                  Notater=numbered_lines(1024, 'Grønlandsk post, åbnet og '
                                         'genlukket; stempel Ilulissat.'),
                  Antal=-3, Stempel='Jakobshvn', Ialt=-37.05, Aarstal=1945,
                  Kunstner='Aage Bjørn', Stemplet=-1, Ustemplet=0,
                  Ubrugt=32767, VaerdiStemplet=-0.01, VaerdiUstemplet=-1.0,
                  Katalogvardi=-1234567.89),
        stamp_row(Land='Åland', Katalog='Facit', RegNr=17,
                  Serie='Åländska fyrar', Art='Frimærke', Num=17,
                  Paalydende='1,40 mk', VaerdiUbrugt=6.0, Ekstra='d',
                  Katalognr='Å17', Anskaffet='05.06.1990', Udgivet='1986',
                  Motiv='Mariehamns fyr', Type='Offset', Farve='Gul',
                  Takning='14', Kvalitet='Fin', Vandmarke='Ingen',
                  Notater=numbered_lines(5000, 'Fyrtårne på Åland, trykt i '
                                         'Helsingfors; rød/hvid.'),
                  Antal=4, Stempel='Mariehamn', Ialt=24.0, Aarstal=1986,
                  Kunstner='Allan Palmér', Stemplet=2, Ustemplet=2, Ubrugt=2,
                  VaerdiStemplet=5.0, VaerdiUstemplet=6.0, Katalogvardi=6.5),
        stamp_row(Land='Åland', Katalog='Michel', RegNr=21,
                  Serie='Åländska fyrar', Art='Hæfte', Num=21,
                  Paalydende='2 mk', VaerdiUbrugt=45.0, Ekstra='H1',
                  Katalognr='Å21', Anskaffet='1992', Udgivet='1989',
                  Motiv='Skibe i Eckerö', Type='Offset', Farve='Flerfarvet',
                  Takning='13½:14', Kvalitet='Meget fin', Vandmarke='Ingen',
                  Notater=numbered_lines(20000, 'Skærgårdens postbåde, '
                                         'Über-Straße & café: ÆØÅ æøå.'),
                  Antal=1, Stempel='Eckerö', Ialt=45.0, Aarstal=1989,
                  Kunstner='Jürgen Weiß', Stemplet=0, Ustemplet=0, Ubrugt=1,
                  VaerdiStemplet=30.0, VaerdiUstemplet=40.0,
                  Katalogvardi=45.0),
        stamp_row(Land='Danmark', Katalog='AFA', RegNr=25,
                  Serie='Bølgelinier', Art='Brev', Num=25,
                  Paalydende='7 øre', VaerdiUbrugt=1.25, Ekstra='e',
                  Katalognr='25', Anskaffet='12.12.2012', Udgivet='1926',
                  Motiv='Bølgelinier', Type='Bølgelinie', Farve='Grøn',
                  Takning='14x14½', Kvalitet='Fin', Vandmarke='Krone II',
                  Notater=('Brev sendt fra Ærøskøbing til Tønder.\r\n\r\n'
                           + numbered_lines(360, 'Påskrift: Søndag; '
                                            'Gebühr bezahlt; cachet à date.')),
                  Antal=1, Stempel='Ærøskøb.', Ialt=1.25, Aarstal=1926,
                  Kunstner='Émile Bérard', Stemplet=1, Ustemplet=0, Ubrugt=0,
                  VaerdiStemplet=1.25, VaerdiUstemplet=0.0,
                  Katalogvardi=2.0),
        # Everything NULL that may be: alpha, short, money, memo, blob, and
        # the fields on either side of the autoincrement.
        stamp_row(Land='Danmark', Katalog='Facit', Num=30),
        stamp_row(Land='Grønland', Katalog='facit', RegNr=34,
                  Serie='Isbjørn', Art='Førstedagsbrev', Num=34,
                  Paalydende='2,50 kr', VaerdiUbrugt=None, Ekstra=None,
                  Katalognr='G34', Anskaffet='2003', Udgivet='2002',
                  Motiv='Nordlys over Nuuk', Type='Offset', Farve=None,
                  Takning='13', Kvalitet='Pragt', Vandmarke=None,
                  Notater='Kort.', Antal=None, Stempel='Nuuk', Ialt=12.5,
                  Aarstal=2002, Kunstner=None, Stemplet=32767, Ustemplet=None,
                  Ubrugt=0, VaerdiStemplet=None, VaerdiUstemplet=0.0,
                  Katalogvardi=12.5),
        stamp_row(Land='Færøerne', Katalog='Facit', RegNr=40,
                  Serie='Brofrimærker', Art='Frimærke', Num=40,
                  Paalydende='ØRE 50', VaerdiUbrugt=99.99, Ekstra='ÆØÅ',
                  Katalognr='F40', Anskaffet='01.01.2000', Udgivet='1999',
                  Motiv='Gásadalur', Type='Offset', Farve='Rosé',
                  Takning='14', Kvalitet='Très fin', Vandmarke='Ingen',
                  Notater='Sidste mærke i samlingen.', Antal=7,
                  Stempel='Gjógv', Ialt=699.93, Aarstal=1999,
                  Kunstner='Ørvur Ørvík', Stemplet=3, Ustemplet=4, Ubrugt=0,
                  VaerdiStemplet=80.0, VaerdiUstemplet=90.0,
                  Katalogvardi=1234567.89),
    ]


def without_empty_blocks(layout):
    """The same chain with its empty blocks dropped and blocks renumbered,
    for readers (pxlib) that take an empty block for a full one."""
    gone = [number for number, count in layout if count == 0]
    return [(number - sum(g < number for g in gone), count)
            for number, count in layout if count > 0]


def full_fixture(code_page, empty_block=True):
    layout = FULL_STAMP_LAYOUT if empty_block else \
        without_empty_blocks(FULL_STAMP_LAYOUT)
    lookups = [lookup_table(name, column, cp, FULL_LOOKUP_VALUES[name])
               for name, column, cp in LOOKUPS]
    stamps = Table(STAMP_TABLE, STAMP_FIELDS, full_stamp_rows(), code_page,
                   max_table_size=2, auto_inc=FULL_AUTO_INC,
                   layout=layout)
    return [stamps] + lookups + [config_table()]


# --- Generated collections for benchmarks --------------------------------

COUNTRY_BASES = [
    'Danmark', 'Færøerne', 'Grønland', 'Åland', 'Island', 'Norge', 'Sverige',
    'Finland', 'Østrig', 'Tyskland', 'Frankrig', 'Schweiz', 'Belgien',
    'Holland', 'Storbritannien', 'Irland', 'Spanien', 'Portugal', 'Italien',
    'Grækenland', 'Tyrkiet', 'Polen', 'Tjekkiet', 'Slovakiet', 'Ungarn',
    'Rumænien', 'Bulgarien', 'Curaçao', 'Réunion', 'Estland', 'Letland',
    'Litauen', 'Rusland', 'Ukraine', 'Hviderusland', 'Japan', 'Kina',
    'Indien', 'Brasilien', 'Argentina', 'Canada', 'USA', 'Australien',
    'New Zealand', 'Sydafrika', 'Egypten', 'Marokko', 'Dansk Vestindien',
    'Sønderjylland', 'Liechtenstein',
]
COUNTRY_KINDS = ['', ' Lokalpost', ' Feltpost', ' Helsager', ' Julemærker']
COUNTRIES = [base + kind for kind in COUNTRY_KINDS for base in COUNTRY_BASES]

GEN_LOOKUPS = {
    'Tmb_Kata.db': ['Facit', 'AFA', 'Michel', 'Scott', 'Stanley Gibbons',
                    'Yvert & Tellier', 'Norgeskatalogen', 'Färöer-Spezial'],
    'Tmb_Seri.db': ['Tofirkant', 'Bølgelinier', 'Karavel', 'Chr. X',
                    'Fr. VIII', 'Brofrimærker', 'Isbjørn', 'Julemærker',
                    'Europa CEPT', 'Dronning Margrethe II', 'Løver', 'Fugle',
                    'Skibe', 'Kunst', 'Fyrtårne', 'Weiß & Müller'],
    'Tmb_Farv.db': ['Blå', 'Rød', 'Grøn', 'Gul', 'Brunlilla', 'Rosé',
                    'Sort', 'Violet', 'Orange', 'Flerfarvet'],
    'Tmb_Art.db': ['Frimærke', 'Helsag', 'Brev', 'Miniark', 'Hæfte',
                   'Førstedagsbrev', 'Postkort', 'Blok'],
    'Tmb_Type.db': ['Tofirkant', 'Bølgelinie', 'Posthorn', 'Offset',
                    'Stålstik', 'Rastertryk'],
    'Tmb_Kval.db': ['Luksus', 'Pragt', 'Meget fin', 'Fin', 'Très fin',
                    'Middel', 'Defekt'],
}
MOTIFS = ['Rigsvåben', 'Isbjørn på isflage', 'Lunde på klippe',
          'Mariehamns fyr', 'Tórshavn havn', 'Ærøskøbing havn', 'Karavel',
          'Dronningens portræt', 'Kongekrone', 'Nordlys over Nuuk',
          'Hundeslæde', 'Gåsedalen', 'Bøgeskov', 'Jüdische Gemeinde',
          'Café på Strøget']
PERFORATIONS = ['Utakket', '12', '12¾', '13', '13½', '14', '14x14½']
WATERMARKS = ['Krone', 'Krone II', 'Bølgelinier', 'Ingen', 'Uden']
ARTISTS = ['M. W. Ferslew', 'Czeslaw Slania', 'Émile Bérard',
           'Jürgen Weiß', 'Zacharias Heinesen', 'Aage Bjørn', 'Ørvur Ørvík',
           'Allan Palmér', 'Martin Mörck']
POSTMARKS = ['Kbh.', 'Tórshavn', 'Nuuk', 'Mariehamn', 'Ærøskøb.', 'Odense',
             'Århus C', 'Ålborg', 'Gjógv']
FACE_VALUES = [f'{k * 5} øre' for k in range(1, 40)] + \
    [f'{k} kr' for k in range(1, 21)]
EXTRAS = ['a', 'b', 'c', 'I', 'II', 'Blok 1', 'H1', 'ÆØÅ']
DATES = [f'{(k % 28) + 1:02d}.{(k % 12) + 1:02d}.{1950 + k % 70}'
         for k in range(97)]
NOTE_WORDS = ('Købt på auktion i Århus; fin stempling, let fold. '
              'Attest Møller. Sendt fra Ærø til Tønder. ')
GEN_PICTURE_STEP = 10
GEN_BLOB_STEP = 100


def generated_num(index):
    """Num with a gap after every 16 stamps, as deleted stamps leave."""
    return index + 1 + index // 16


def write_generated(data, n, code_page, keep_records):
    """Writes n generated stamps and the other tables; returns their
    expected.json entries and, with keep_records, every table's records."""
    encoded, memo_file, auto_inc, rows = generated_stamps(n, code_page,
                                                          keep_records)
    stamps = Table(STAMP_TABLE, STAMP_FIELDS, [], code_page,
                   auto_inc=auto_inc)
    entries = {STAMP_TABLE: finish_table(data, stamps, encoded, memo_file,
                                         None)}
    kept = {STAMP_TABLE: rows}
    tables = [lookup_table(name, column, cp,
                           COUNTRIES if column == 'Land'
                           else GEN_LOOKUPS[name])
              for name, column, cp in LOOKUPS]
    for table in tables + [config_table()]:
        entries[table.file_name] = write_table(data, table)
        kept[table.file_name] = entries[table.file_name].pop('records')
    return entries, kept if keep_records else None


def generated_stamps(n, code_page, keep_records):
    """The stamps' records as bytes, built from pools of encoded values so
    that a benchmark's hundred thousand take a second."""
    codec = CODECS[code_page]
    memo_field = STAMP_FIELDS[STAMP_NAMES.index('Notater')]
    picture_field = STAMP_FIELDS[STAMP_NAMES.index('Billede')]
    memo_file = MemoFile()

    def pool(texts, size):
        pairs = [fit_text(t, codec, size) for t in texts]
        return [p[1] for p in pairs], [p[0] for p in pairs]

    lands = pool(COUNTRIES, 30)
    catalogs = pool(GEN_LOOKUPS['Tmb_Kata.db'], 20)
    series = pool(GEN_LOOKUPS['Tmb_Seri.db'], 30)
    arts = pool(GEN_LOOKUPS['Tmb_Art.db'], 30)
    colours = pool(GEN_LOOKUPS['Tmb_Farv.db'], 30)
    types = pool(GEN_LOOKUPS['Tmb_Type.db'], 30)
    qualities = pool(GEN_LOOKUPS['Tmb_Kval.db'], 30)
    motifs = pool(MOTIFS, 30)
    perforations = pool(PERFORATIONS, 30)
    watermarks = pool(WATERMARKS, 30)
    artists = pool(ARTISTS, 30)
    postmarks = pool(POSTMARKS, 9)
    faces = pool(FACE_VALUES, 10)
    extras = pool(EXTRAS, 8)
    dates = pool(DATES, 10)

    money_values = [((k * 7919) % 250000) / 100 for k in range(1000)]
    money_bytes = [double_bytes(v) for v in money_values]
    # Notes: short ones stay in the leader; every 7th is longer than 300
    # bytes and every 35th longer than a suballocated block takes.
    short_notes = [prose(5 + (k * 37) % 236, NOTE_WORDS) for k in range(40)]
    long_notes = [prose(301 + k * 53, NOTE_WORDS) for k in range(30)]
    huge_notes = [numbered_lines(2100 + k * 700, NOTE_WORDS)
                  for k in range(6)]
    short_memos = []
    for text in short_notes:
        raw, _ = fit_text(text, codec)
        short_memos.append(blob_field(memo_field, raw, None))
    long_raw = [fit_text(t, codec)[0] for t in long_notes]
    huge_raw = [fit_text(t, codec)[0] for t in huge_notes]
    memo_null = bytes(memo_field.size)
    blob_null = bytes(picture_field.size)
    picture = picture_bytes(600, 5)

    # Shorts and Num go in as numbers with the sign bit already flipped,
    # everything else as ready bytes ('s' pads alpha fields with zeros).
    codes = {'S': 'H', '+': 'I', '$': '8s'}
    pack = struct.Struct('>' + ''.join(codes.get(f.type, f'{f.size}s')
                                       for f in STAMP_FIELDS)).pack

    def short(value):
        return 0 if value is None else (value & 0xFFFF) ^ 0x8000

    records = []
    rows = [] if keep_records else None
    for i in range(n):
        num = generated_num(i)
        land = (i * 7) % len(COUNTRIES)
        catalog = i % 8
        serie = None if i % 997 == 13 else (i // 3) % 16
        art = i % 8
        face = (i * 3) % len(FACE_VALUES)
        unused_value = None if i % 991 == 17 else i % 1000
        extra = i % len(EXTRAS)
        bought = (i * 5) % len(DATES)
        motif = i % len(MOTIFS)
        kind = i % 6
        colour = None if i % 977 == 3 else (i * 11) % 10
        perforation = i % len(PERFORATIONS)
        quality = (i // 7) % 7
        watermark = i % len(WATERMARKS)
        count = None if i % 983 == 19 else i % 5
        postmark = i % len(POSTMARKS)
        total = (i * 3) % 1000
        year = 1851 + i % 170
        artist = i % len(ARTISTS)
        used, unused, mint = i % 3, (i + 1) % 3, i % 2
        money_used, money_unused, money_cat = (
            (i * 13) % 1000, (i * 17) % 1000, (i * 19) % 1000)

        if i % 1013 == 500:
            note, memo = None, memo_null
        elif i % 35 == 34:
            note = huge_notes[i % 6]
            memo = blob_field(memo_field, huge_raw[i % 6], memo_file)
        elif i % 7 == 6:
            note = long_notes[i % 30]
            memo = blob_field(memo_field, long_raw[i % 30], memo_file)
        else:
            note, memo = short_notes[i % 40], short_memos[i % 40]
        if i % GEN_BLOB_STEP == 42:
            blob = picture[:150 + i % 400]
            blob_raw = blob_field(picture_field, blob, memo_file)
        else:
            blob, blob_raw = None, blob_null
        catalog_number = str(i + 1)

        records.append(pack(
            lands[1][land], catalogs[1][catalog], short(i % 32000 + 1),
            b'' if serie is None else series[1][serie], arts[1][art],
            num ^ 0x80000000, faces[1][face],
            DOUBLE_NULL if unused_value is None else money_bytes[unused_value],
            extras[1][extra], catalog_number.encode('ascii'),
            dates[1][bought], str(year).encode('ascii'), motifs[1][motif],
            types[1][kind], b'' if colour is None else colours[1][colour],
            perforations[1][perforation], qualities[1][quality],
            watermarks[1][watermark], memo, blob_raw, short(count),
            postmarks[1][postmark], money_bytes[total], short(year),
            artists[1][artist], short(used), short(unused), short(mint),
            money_bytes[money_used], money_bytes[money_unused],
            money_bytes[money_cat]))

        if keep_records:
            note_value = None if note is None else fit_text(note, codec)[1]
            blob_value = None if blob is None else \
                base64.b64encode(blob).decode('ascii')

            def money(k):
                return None if k is None else money_values[k]
            values = [
                lands[0][land], catalogs[0][catalog], i % 32000 + 1,
                None if serie is None else series[0][serie], arts[0][art],
                num, faces[0][face], money(unused_value), extras[0][extra],
                catalog_number, dates[0][bought], str(year),
                motifs[0][motif], types[0][kind],
                None if colour is None else colours[0][colour],
                perforations[0][perforation], qualities[0][quality],
                watermarks[0][watermark], note_value, blob_value, count,
                postmarks[0][postmark], money(total), year,
                artists[0][artist], used, unused, mint, money(money_used),
                money(money_unused), money(money_cat)]
            rows.append(dict(zip(STAMP_NAMES, values)))

    # The counter stays above the last Num, as after deleting stamps.
    auto_inc = generated_num(n - 1) + 5 if n else 0
    return records, memo_file, auto_inc, rows


# --- Output --------------------------------------------------------------

def compact_json(value):
    return json.dumps(value, ensure_ascii=False, separators=(', ', ': '))


def json_text(value, indent=''):
    """Indented JSON that keeps each field and each record on one line."""
    inner = indent + ' '
    if isinstance(value, dict) and value:
        items = [f'{inner}{compact_json(key)}: {json_text(item, inner)}'
                 for key, item in value.items()]
        return '{\n' + ',\n'.join(items) + '\n' + indent + '}'
    if isinstance(value, list) and value and isinstance(value[0], dict):
        items = [inner + compact_json(item) for item in value]
        return '[\n' + ',\n'.join(items) + '\n' + indent + ']'
    return compact_json(value)


def copy_pictures(out_folder, source, nums):
    folder = os.path.join(out_folder, 'Billeder')
    os.makedirs(folder, exist_ok=True)
    for num in nums:
        shutil.copyfile(source, os.path.join(folder, f'{num}.jpg'))


def generate(out_folder, fixture=None, stamps=None, code_page=1252,
             pictures=None, keep_records=False, empty_block=True):
    """Writes the tables and expected.json; returns the expected data and,
    for generated stamps with keep_records, {table: records} (which
    expected.json leaves out: a benchmark's would only take room).

    empty_block=False leaves the empty block out of the full fixture's
    stamp chain."""
    if code_page not in CODECS:
        raise ValueError(f'unsupported code page {code_page}')
    data = os.path.join(out_folder, 'Data')
    os.makedirs(data, exist_ok=True)
    expected = {'fixture': fixture or 'stamps', 'codePage': code_page,
                'dataFolder': 'Data', 'pictureFolder': 'Billeder',
                'tables': {}}
    if fixture == 'full':
        for table in full_fixture(code_page, empty_block):
            expected['tables'][table.file_name] = write_table(data, table)
        nums, records = FULL_PICTURES, None
    elif fixture is None and stamps is not None:
        expected['tables'], records = write_generated(data, stamps, code_page,
                                                      keep_records)
        nums = [generated_num(i) for i in range(0, stamps, GEN_PICTURE_STEP)]
    else:
        raise ValueError('give fixture="full" or a number of stamps')
    if fixture == 'full':
        expected['pictures'] = nums if pictures else []
    expected['pictureCount'] = len(nums) if pictures else 0
    if pictures:
        copy_pictures(out_folder, pictures, nums)
    with open(os.path.join(out_folder, 'expected.json'), 'w',
              encoding='utf-8') as out:
        out.write(json_text(expected) + '\n')
    return expected, records


def main(argv=None):
    parser = argparse.ArgumentParser(
        description='Writes Paradox tables of a stamp collection.')
    parser.add_argument('out_folder')
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument('--fixture', choices=['full'])
    what.add_argument('--stamps', type=int, metavar='N')
    parser.add_argument('--codepage', type=int, default=1252,
                        choices=sorted(CODECS),
                        help='code page of the stamp table')
    parser.add_argument('--pictures', metavar='SOURCE_JPG',
                        help='copy this picture to Billeder/<Num>.jpg '
                        'for some of the stamps')
    args = parser.parse_args(argv)
    if args.stamps is not None and args.stamps < 0:
        parser.error('--stamps must not be negative')
    generate(args.out_folder, args.fixture, args.stamps, args.codepage,
             args.pictures)
    return 0


if __name__ == '__main__':
    sys.exit(main())
