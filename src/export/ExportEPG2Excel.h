#pragma once
// The guide rows as a spreadsheet file: an HTML table inside the template
// "ExportTemplate.xls", the rows put where its "<!-- #Data -->" marker is.
#include "UEPGRows.h"

#include <QSaveFile>
#include <QString>
#include <memory>

// One table row: seven lines, each ended by CR LF. The field texts are HTML-escaped
// ("&", "<", ">"), so a title such as "Tom & Jerry <live>" reads back as written.
QString EPGExportRow(const QString &title, const QString &eTime, const QString &eDuration,
                     const QString &eDate, const QString &description);
QString EscapeHtmlText(const QString &text);

// The template file beside the program.
QString ExportTemplatePath();

// One export, row by row, so that a window can run it between its events and stop it at
// any row. The rows go straight to the file: memory does not grow with their number.
// The chosen file is replaced only by a complete output (the template's head, the rows
// walked, its tail); a failure leaves an existing file as it was.
class TEPGExporter {
public:
    enum class TStep { More, End, Failed };

    // Reads the template, runs the query and opens the output; false with Error() when
    // any of them fails (nothing is written then).
    bool Start(const TEPGQuery &query, const QString &templatePath, const QString &outputPath);
    // Writes up to maxRows further rows.
    TStep Step(int maxRows);
    // Writes the template's tail after the rows written so far and replaces the file;
    // false with Error().
    bool Finish();
    // Drops the output (an existing file stays as it was).
    void Cancel();

    bool Running() const { return FOutput != nullptr; }
    int Count() const { return FCount; }
    QString Error() const { return FError; }

private:
    bool Fail(const QString &error);
    bool Write(const QString &text);
    bool Flush();

    // Rows gather here and go to the file in blocks.
    static constexpr qsizetype kBlock = 64 * 1024;
    QByteArray FBuffer;
    int FTitle = -1, FETime = -1, FEDuration = -1, FEDate = -1, FDescription = -1;

    TEPGRowReader FRows;
    std::unique_ptr<QSaveFile> FOutput;
    QString FTail;
    int FCount = 0;
    QString FError;
};
