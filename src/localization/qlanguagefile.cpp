/*
 * Holds an INI-style language file in memory as an ordered list of sections, each a list of
 * trimmed lines, and saves the whole file after every change. The constructor, or fromBytes,
 * decodes the bytes before the first NUL through Windows1252::toUnicode and splits them into
 * sections. ReadValue and ReadSection take the last section and last line of a name, letter case
 * aside, and decode values from a quoted form with #code escapes that EncodeValue produces.
 * WriteValue and ClearSection edit the lists and then call rewrite, which saves through QSaveFile
 * only when a file name was given. CommaText splits and joins comma-separated lists with quoting.
 */
#include "qlanguagefile.h"

#include "qlanguagesource.h"
#include "windows1252.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace {

bool isBlank(QChar character)
{
    // Controls and the space count as blank, but other Unicode spaces such as U+00A0 do not.
    return character.unicode() <= 32;
}

// Removes the characters of codes 0 to 32 from both ends.
QString trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

// The key of a held line: the text before its first "=", or nothing for a line without one.
bool keyOf(const QString &line, QStringView &key)
{
    const qsizetype equals = line.indexOf(u'=');
    if (equals < 0)
        return false;
    // The key is not trimmed here; parse has already trimmed both sides of each line's first "=".
    key = QStringView(line).left(equals);
    return true;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

TQLanguageFile::TQLanguageFile(const QString &fileName) : m_fileName(fileName)
{
    // An empty name, or a path that is not a regular file, leaves the object empty. It keeps the
    // name, so the first write creates the file.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EQLocalError(
            u"Cannot open file \"%1\". %2"_s.arg(fileName, file.errorString()).toStdString());
    // No language file comes near this size; a larger file is not read at all.
    if (file.size() > kMaxFileBytes)
        throw EQLocalError(
            u"Cannot open file \"%1\". The file is larger than %2 KB."_s.arg(fileName)
                .arg(kMaxFileBytes / 1024)
                .toStdString());
    // The size was checked above, so the whole file is read unless it grew in between; then only
    // the first kMaxFileBytes are parsed.
    parse(file.read(kMaxFileBytes));
}

TQLanguageFile TQLanguageFile::fromBytes(QByteArrayView bytes)
{
    TQLanguageFile file;
    file.parse(bytes);
    return file;
}

void TQLanguageFile::parse(QByteArrayView bytes)
{
    // A NUL byte ends the text.
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = Windows1252::toUnicode(nul >= 0 ? bytes.first(nul) : bytes);
    Block *current = nullptr;
    qsizetype start = 0;
    // `<=` lets the last line be handled even without a line break. For "a\r\nb" the first line
    // ends at 1, the LF is skipped, and "b" is read from 3; start then becomes 5 and the loop
    // stops.
    while (start <= text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = trimmed(QStringView(text).mid(start, end - start));
        // CR LF ends one line; a lone CR or a lone LF also ends one.
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n')
            ++end;
        start = end + 1;
        // Blank lines and lines beginning with ";" are dropped, so rewrite never writes them back.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // A repeated section name gets a block of its own; every lookup takes the last.
            m_blocks.push_back({trimmed(QStringView(line).mid(1, line.size() - 2)), {}});
            current = &m_blocks.back();
            continue;
        }
        // Lines before the first section header are dropped.
        if (!current)
            continue;
        // Both sides of the first "=" are trimmed, so " Key = Value " is held as "Key=Value";
        // blanks around a value survive only inside its quotes.
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            current->lines.append(line);
        else
            current->lines.append(trimmed(QStringView(line).left(equals)) + u'=' +
                                  trimmed(QStringView(line).mid(equals + 1)));
    }
}

const TQLanguageFile::Block *TQLanguageFile::findBlock(const QString &name) const
{
    // Searched from the back, so of two sections with one name the later one is read, as
    // WriteValue also picks.
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block)
        if (sameName(block->name, name))
            return &*block;
    return nullptr;
}

QString TQLanguageFile::EncodeValue(const QString &text)
{
    // The whole value is quoted with inner quotes doubled, and characters below 32 step out of the
    // quotes as #code groups. "a", tab, "b" becomes "a"#9"b", and two controls in a row give
    // #9#10.
    QString quoted = text;
    quoted.replace(u'"', u"\"\""_s);
    quoted = u'"' + quoted + u'"';
    QString encoded;
    bool previousPrintable = true;
    for (const QChar character : std::as_const(quoted)) {
        const bool printable = character.unicode() >= 32;
        if (printable) {
            if (!previousPrintable)
                encoded += u'"';
            encoded += character;
        } else {
            if (previousPrintable)
                encoded += u'"';
            encoded += u'#' + QString::number(character.unicode());
        }
        previousPrintable = printable;
    }
    return encoded;
}

QString TQLanguageFile::DecodeValue(const QString &raw)
{
    // The decoded text is cut to kMaxTextLength characters.
    return decodeWhole(raw).left(kMaxTextLength);
}

QString TQLanguageFile::decodeWhole(const QString &raw)
{
    // A value that does not start with a quote, or is a lone quote, is returned as it stands.
    if (!raw.startsWith(u'"') || raw.size() == 1)
        return raw;
    QString text;
    qsizetype at = 0;
    const qsizetype size = raw.size();
    while (at < size && raw[at] == u'"') {
        // A quoted run; "" inside stands for one quote.
        ++at;
        while (at < size) {
            if (raw[at] == u'"') {
                if (at + 1 < size && raw[at + 1] == u'"') {
                    text += u'"';
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            text += raw[at++];
        }
        // Only "#" continues a value after a quoted run; anything else ends it, and the rest is
        // ignored.
        if (at >= size || raw[at] != u'#')
            break;
        // An escape group up to the quote that opens the next run.
        qsizetype next = raw.indexOf(u'"', at);
        if (next < 0)
            next = size;
        // A piece counts only with one to three digits and a value up to 255, so "#1000" or "#x"
        // adds nothing. The empty piece before the first "#" is skipped the same way.
        for (const QStringView piece : QStringView(raw).mid(at, next - at).split(u'#')) {
            bool whole = !piece.isEmpty();
            for (const QChar digit : piece)
                whole = whole && digit >= u'0' && digit <= u'9';
            const uint code = whole && piece.size() <= 3 ? piece.toUInt() : 256;
            if (code <= 255)
                text += QChar(char16_t(code));
        }
        // next is the quote that opens the next run, or the end; the outer loop goes on only at a
        // quote.
        at = next;
    }
    return text;
}

QString TQLanguageFile::ReadValue(const QString &section, const QString &ident,
                                  const QString &defaultValue) const
{
    if (ident.isEmpty())
        return defaultValue;
    QString raw = defaultValue;
    // The last line of the key wins. A default is decoded too, so it goes through the same
    // unquoting and length cut.
    if (const Block *block = findBlock(section)) {
        for (auto line = block->lines.crbegin(); line != block->lines.crend(); ++line) {
            QStringView key;
            if (keyOf(*line, key) && sameName(key, ident)) {
                raw = line->mid(key.size() + 1);
                break;
            }
        }
    }
    return DecodeValue(raw);
}

QStringList TQLanguageFile::ReadSection(const QString &section) const
{
    QStringList entries;
    const Block *block = findBlock(section);
    if (!block)
        return entries;
    // Each key once, where it first stands, with the value of its last line, as ReadValue
    // reads it; one pass, however many keys the section holds.
    struct Found
    {
        QString key;
        QStringView raw;
    };
    std::vector<Found> found;
    // Maps a key's case-folded form to its index in found, so a repeated key updates the first
    // entry's value instead of adding one.
    QHash<QString, std::size_t> position; // by the key's case-folded form
    for (const QString &line : block->lines) {
        QStringView key;
        if (!keyOf(line, key))
            continue;
        const QStringView raw = QStringView(line).mid(key.size() + 1);
        const QString folded = key.toString().toCaseFolded();
        if (const auto at = position.constFind(folded); at != position.constEnd()) {
            found[*at].raw = raw;
            continue;
        }
        position.insert(folded, found.size());
        found.push_back({key.toString(), raw});
    }
    for (const Found &entry : found) {
        const QString text = DecodeValue(entry.raw.toString());
        // Keys whose decoded value is empty are left out.
        if (!text.isEmpty())
            entries.append(entry.key + u'=' + text);
    }
    return entries;
}

void TQLanguageFile::WriteValue(const QString &section, const QString &ident, const QString &value)
{
    if (ident.isEmpty())
        return;
    // Takes the last section of the name, as findBlock does; a new section is appended when none
    // matches.
    auto block = std::find_if(m_blocks.rbegin(), m_blocks.rend(), [&](const Block &candidate) {
        return sameName(candidate.name, section);
    });
    Block *target = nullptr;
    if (block == m_blocks.rend()) {
        m_blocks.push_back({section, {}});
        target = &m_blocks.back();
    } else {
        target = &*block;
    }
    const QString line = ident + u'=' + EncodeValue(value);
    bool replaced = false;
    // Replaces the last line of the key, the one ReadValue reads; earlier lines of that key stay.
    for (qsizetype i = target->lines.size() - 1; i >= 0 && !replaced; --i) {
        QStringView key;
        if (keyOf(target->lines[i], key) && sameName(key, ident)) {
            target->lines[i] = line;
            replaced = true;
        }
    }
    if (!replaced)
        target->lines.append(line);
    // Every write saves the whole file, so n writes in a row rewrite it n times.
    rewrite();
}

void TQLanguageFile::ClearSection(const QString &section)
{
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block) {
        if (sameName(block->name, section)) {
            // `std::next(block).base()` is the forward iterator to the same block; only the last
            // section of the name is removed.
            m_blocks.erase(std::next(block).base());
            rewrite();
            return;
        }
    }
}

QStringList TQLanguageFile::SectionNames() const
{
    QStringList names;
    for (const Block &block : m_blocks)
        names.append(block.name);
    return names;
}

QByteArray TQLanguageFile::toBytes() const
{
    QString text;
    for (const Block &block : m_blocks) {
        // Lines end in CR LF, and a blank line follows each section.
        text += u'[' + block.name + u"]\r\n"_s;
        for (const QString &line : block.lines)
            text += line + u"\r\n"_s;
        text += u"\r\n"_s;
    }
    return Windows1252::fromUnicode(text);
}

void TQLanguageFile::rewrite() const
{
    if (m_fileName.isEmpty())
        return;
    QSaveFile file(m_fileName);
    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves the old file as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(toBytes()) < 0 ||
        !file.commit())
        throw EQLocalError(
            u"Cannot write file \"%1\". %2"_s.arg(m_fileName, file.errorString()).toStdString());
}

namespace CommaText {

QStringList read(const QString &text)
{
    QStringList items;
    // Text after a NUL is ignored.
    const qsizetype size = text.indexOf(QChar(0)) >= 0 ? text.indexOf(QChar(0)) : text.size();
    const auto skipBlanks = [&](qsizetype &at) {
        while (at < size && text[at].unicode() >= 1 && text[at].unicode() <= 32)
            ++at;
    };
    qsizetype at = 0;
    skipBlanks(at);
    // " a, \"b,c\" ," gives "a", "b,c" and an empty item for the final comma.
    while (at < size) {
        QString item;
        if (text[at] == u'"') {
            ++at;
            while (at < size) {
                if (text[at] == u'"') {
                    if (at + 1 < size && text[at + 1] == u'"') {
                        item += u'"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                item += text[at++];
            }
        } else {
            const qsizetype begin = at;
            // An unquoted item ends at a blank as well as at a comma, so "a b" gives two items.
            while (at < size && text[at].unicode() > 32 && text[at] != u',')
                ++at;
            item = text.mid(begin, at - begin);
        }
        items.append(item);
        skipBlanks(at);
        if (at < size && text[at] == u',') {
            if (at + 1 == size)
                items.append(QString());
            ++at;
            skipBlanks(at);
        }
    }
    return items;
}

QString write(const QStringList &items)
{
    // A lone empty item is written as "" so that read gives it back; an empty list gives an empty
    // text, which reads as no items.
    if (items.size() == 1 && items.first().isEmpty())
        return u"\"\""_s;
    QStringList written;
    for (const QString &item : items) {
        // An item holding a blank, a control, a quote or a comma is quoted, with its quotes
        // doubled; an empty item in a longer list is written as nothing, which read restores
        // between commas.
        bool quote = false;
        for (const QChar character : item)
            quote = quote || character.unicode() <= 32 || character == u'"' || character == u',';
        written.append(quote ? u'"' + QString(item).replace(u'"', u"\"\""_s) + u'"' : item);
    }
    return written.join(u',');
}

} // namespace CommaText
