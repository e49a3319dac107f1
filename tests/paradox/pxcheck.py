#!/usr/bin/env python3
"""Checks the tables make_paradox.py writes against pxlib, a reader of their
own: python3 pxcheck.py PXCHECK_BINARY

Writes the full fixture (its stamp table in each code page) and 1,000
generated stamps into a temporary folder, reads every table with pxcheck and
compares header, fields and values with what make_paradox.py meant to write.
Memos are compared where they lie wholly in their leader; pxlib cannot read
.MB files. Exits 1 on any difference.
"""

import os
import re
import subprocess
import sys
import tempfile
from collections import Counter

# The source tree stays free of __pycache__ when CTest runs this.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_paradox  # noqa: E402

PXLIB_FILE_VERSION_P7 = 70
ESCAPES = {b't': b'\t', b'r': b'\r', b'n': b'\n', b'\\': b'\\'}
NULL = b'\\N'
UNREAD = b'-'

# pxlib 0.6.8 shows some NULLs as numbers: a NULL money as 0.0000, and on
# 64-bit a NULL long as -2147483648. Values we never write, so a NULL shown
# like this is taken as NULL.
NULL_LOOKALIKES = {
    'S': {b'0', b'-32768'},
    'I': {b'0', b'-2147483648'},
    '+': {b'0', b'-2147483648'},
    '$': {b'0.0000', b'-0.0000'},
    'N': {b'0.0000', b'-0.0000'},
}


def unescape(raw):
    return re.sub(rb'\\(.)', lambda m: ESCAPES[m.group(1)], raw)


def run_pxcheck(binary, path):
    result = subprocess.run([binary, path], capture_output=True, check=False)
    problems = []
    if result.returncode != 0:
        problems.append(f'pxcheck exited with {result.returncode}')
    stderr = result.stderr.decode('utf-8', 'replace').strip()
    if stderr:
        problems.append(f'pxlib said: {stderr}')
    return result.stdout.split(b'\n'), problems


class Checker:
    def __init__(self, binary):
        self.binary = binary
        self.failures = []
        self.values = 0
        self.tables = 0
        self.null_shown = Counter()

    def fail(self, where, message):
        self.failures.append(f'{where}: {message}')

    def check_table(self, label, folder, name, entry, records):
        where = f'{label} {name}'
        lines, problems = run_pxcheck(self.binary, os.path.join(folder, name))
        for problem in problems:
            self.fail(where, problem)
        if len(lines) < 2 or not lines[0].startswith(b'#table\t'):
            self.fail(where, 'no output from pxcheck')
            return
        self.tables += 1
        head = [int(v) for v in lines[0].split(b'\t')[1:]]
        wanted = [entry['recordCount'], len(entry['fields']),
                  entry['codePage'], entry['autoIncrement'],
                  PXLIB_FILE_VERSION_P7]
        if head != wanted:
            self.fail(where, f'header reads as {head}, wrote {wanted}')
        fields = [f.split(b':') for f in lines[1].split(b'\t')[1:]]
        written = [[f['name'].encode(), b'%d' % make_paradox.TYPE_CODES[
            f['type']], b'%d' % f['size']] for f in entry['fields']]
        if fields != written:
            self.fail(where, f'fields read as {fields}')
            return
        rows = lines[2:]
        if rows and rows[-1] == b'':
            rows.pop()
        if len(rows) != len(records):
            self.fail(where, f'{len(rows)} records read, wrote '
                      f'{len(records)}')
        codec = make_paradox.CODECS[entry['codePage']]
        for number, (row, record) in enumerate(zip(rows, records)):
            cells = row.split(b'\t')
            if len(cells) != len(entry['fields']):
                self.fail(where, f'record {number} has {len(cells)} fields')
                continue
            for field, cell in zip(entry['fields'], cells):
                self.check_value(f'{where} record {number} {field["name"]}',
                                 field, cell, record[field['name']], codec)

    def check_value(self, where, field, cell, value, codec):
        kind = field['type']
        if kind == 'B' or (kind == 'M' and cell == UNREAD):
            return
        self.values += 1
        if value is None:
            if cell in NULL_LOOKALIKES.get(kind, ()):
                self.null_shown[f'{kind} NULL as {cell.decode()}'] += 1
            elif cell != NULL:
                self.fail(where, f'NULL reads as {cell!r}')
            return
        if cell == NULL:
            self.fail(where, f'reads NULL, wrote {value!r}')
            return
        if kind == 'A':
            got = unescape(cell).decode('utf-8', 'replace')
        elif kind == 'M':
            # pxlib leaves memos in the table's code page.
            got = unescape(cell).decode(codec, 'replace')
        elif kind in 'SI+':
            got = int(cell)
        elif kind in '$N':
            got, value = cell.decode(), '%.4f' % value
        else:
            self.fail(where, f'type {kind} not compared')
            return
        if got != value:
            self.fail(where, f'reads {got!r}, wrote {value!r}')


def check_fixture(checker, folder, label, skip=(), **options):
    expected, kept = make_paradox.generate(folder, **options)
    data = os.path.join(folder, expected['dataFolder'])
    for name, entry in expected['tables'].items():
        if name in skip:
            continue
        records = entry['records'] if kept is None else kept[name]
        checker.check_table(label, data, name, entry, records)


def main(argv):
    if len(argv) != 2:
        print('usage: pxcheck.py PXCHECK_BINARY', file=sys.stderr)
        return 2
    if not os.access(argv[1], os.X_OK):
        print(f'pxcheck.py: cannot run {argv[1]}', file=sys.stderr)
        return 2
    checker = Checker(argv[1])
    with tempfile.TemporaryDirectory(prefix='pxcheck-') as temp:
        # pxlib counts an empty block as full (it reads the block's size
        # unsigned), so the stamp table is compared in a copy whose chain
        # leaves that block out; the records are the same.
        check_fixture(checker, os.path.join(temp, 'full'), 'full',
                      skip={make_paradox.STAMP_TABLE}, fixture='full')
        for code_page in sorted(make_paradox.CODECS):
            check_fixture(checker, os.path.join(temp, f'full-{code_page}'),
                          f'full (cp {code_page}, no empty block)',
                          fixture='full', code_page=code_page,
                          empty_block=False)
        check_fixture(checker, os.path.join(temp, 'stamps'), '1000 stamps',
                      stamps=1000, keep_records=True)
    for message in checker.failures[:50]:
        print(message)
    if len(checker.failures) > 50:
        print(f'... and {len(checker.failures) - 50} more')
    for shown, count in sorted(checker.null_shown.items()):
        print(f'note: pxlib shows {shown} ({count} times)')
    print(f'pxcheck: {checker.tables} tables, {checker.values} values '
          f'compared, {len(checker.failures)} differences')
    return 1 if checker.failures or not checker.values else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
