/* pxcheck [-r] FILE.db: prints a Paradox table as pxlib reads it, so that the
 * tables make_paradox.py writes can be checked against a reader of their own.
 *
 * Output, tab separated:
 *   #table  records  fields  code page  autoincrement  file version
 *   #fields name:type:size ...
 *   one line per record: \N for NULL, %.4f for money and numbers, text in
 *   UTF-8 (in the table's own code page with -r) with backslash, tab, CR and
 *   LF escaped; a memo only when it lies wholly in its leader (no .MB is
 *   attached), in the table's code page as pxlib does not recode memos; "-"
 *   for other memos, NULL memos and blobs.
 * Exits 1 when pxlib reported an error. */

#include <paradox.h>
#include <stdio.h>
#include <string.h>

static int errors;

static void on_error(pxdoc_t *doc, int level, const char *message, void *data)
{
    (void)doc;
    (void)data;
    /* No .MB is attached on purpose, so memos beyond their leader fail. */
    if (strstr(message, "lob data") != NULL || strstr(message, "blob file") != NULL)
        return;
    fprintf(stderr, "pxlib %s: %s\n", level == PX_Warning ? "warning" : "error", message);
    if (level != PX_Warning)
        ++errors;
}

static void print_text(const char *text, int length)
{
    for (int i = 0; i < length && text[i] != '\0'; ++i) {
        switch (text[i]) {
        case '\\':
            fputs("\\\\", stdout);
            break;
        case '\t':
            fputs("\\t", stdout);
            break;
        case '\r':
            fputs("\\r", stdout);
            break;
        case '\n':
            fputs("\\n", stdout);
            break;
        default:
            putchar(text[i]);
        }
    }
}

static int holds_string(int type)
{
    switch (type) {
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime:
    case pxfLogical:
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
        return 0;
    default:
        return 1;
    }
}

static int is_blob(int type)
{
    return type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb || type == pxfGraphic ||
           type == pxfOLE;
}

static void print_value(const pxfield_t *field, const pxval_t *value)
{
    if (is_blob(field->px_ftype)) {
        /* Only a memo wholly in its leader comes back without the .MB. */
        if (field->px_ftype == pxfMemoBLOb && value != NULL && !value->isnull &&
            value->value.str.len > 0)
            print_text(value->value.str.val, value->value.str.len);
        else
            fputs("-", stdout);
        return;
    }
    if (value == NULL || value->isnull) {
        fputs("\\N", stdout);
        return;
    }
    switch (field->px_ftype) {
    case pxfShort:
    case pxfLong:
    case pxfAutoInc:
    case pxfDate:
    case pxfTime:
    case pxfLogical:
        printf("%ld", value->value.lval);
        break;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
        printf("%.4f", value->value.dval);
        break;
    default:
        print_text(value->value.str.val, value->value.str.len);
        break;
    }
}

int main(int argc, char **argv)
{
    int raw = argc == 3 && strcmp(argv[1], "-r") == 0;
    if (argc != 2 + raw) {
        fprintf(stderr, "usage: pxcheck [-r] FILE.db\n");
        return 2;
    }
    PX_boot();
    pxdoc_t *doc = PX_new3(on_error, NULL, NULL, NULL, NULL);
    if (doc == NULL || PX_open_file(doc, argv[1 + raw]) < 0) {
        fprintf(stderr, "pxcheck: cannot open %s\n", argv[1 + raw]);
        return 1;
    }
    if (!raw && PX_set_targetencoding(doc, "UTF-8") < 0) {
        fprintf(stderr, "pxcheck: pxlib cannot recode to UTF-8\n");
        return 1;
    }

    const pxhead_t *head = doc->px_head;
    int fields = PX_get_num_fields(doc);
    int records = PX_get_num_records(doc);
    printf("#table\t%d\t%d\t%d\t%d\t%d\n", records, fields, head->px_doscodepage, head->px_autoinc,
           head->px_fileversion);
    fputs("#fields", stdout);
    for (int i = 0; i < fields; ++i) {
        const pxfield_t *field = PX_get_field(doc, i);
        printf("\t%s:%d:%d", field->px_fname, field->px_ftype, field->px_flen);
    }
    putchar('\n');

    for (int r = 0; r < records; ++r) {
        pxval_t **values = PX_retrieve_record(doc, r);
        if (values == NULL) {
            fprintf(stderr, "pxcheck: record %d unreadable\n", r);
            ++errors;
            continue;
        }
        for (int i = 0; i < fields; ++i) {
            if (i > 0)
                putchar('\t');
            print_value(PX_get_field(doc, i), values[i]);
            if (values[i] != NULL) {
                if (holds_string(values[i]->type) && values[i]->value.str.val)
                    doc->free(doc, values[i]->value.str.val);
                doc->free(doc, values[i]);
            }
        }
        doc->free(doc, values);
        putchar('\n');
    }
    PX_close(doc);
    PX_delete(doc);
    PX_shutdown();
    return errors ? 1 : 0;
}
