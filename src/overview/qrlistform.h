#pragma once

#include "report/report.h"
#include "report/reportpreview.h"

class TTable;
class QWidget;

// The printed list of the overview's stamps: title, column headings, one line per stamp and
// a footer with the totals and the page number, on A4 landscape. Its texts are the same in
// every language.
class TQRListForm
{
public:
    TQRListForm();

    Report::Layout &layout() { return m_layout; }
    // Adds a column with each stamp's country at the left, for a list that may hold stamps
    // of more than one country: catalogue numbers such as "AFA 2" repeat from country to
    // country. It costs nothing before the first page, unlike a line wherever the country
    // changes, which would need every stamp's country to count the pages.
    void showCountries();
    // The caption of a label that the print command fills in (QRLabel17, 20, 22).
    void setCaption(const QString &label, const QString &text);

    // Lays the report out over the table, from its first record to its last.
    Report::Document generate(TTable &stamps) const;
    // Shows the report in the preview, whose own controls read `texts`; returns once the
    // preview is closed.
    void Preview(TTable &stamps, QWidget *parent, const PreviewTexts &texts = {}) const;

private:
    Report::Layout m_layout;
};
