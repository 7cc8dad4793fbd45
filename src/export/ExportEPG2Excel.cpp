/*
 * Writes guide rows into a copy of a spreadsheet template as HTML table rows. Start reads the
 * template, splits it at the first marker found without regard to case (the marker itself is not
 * written), opens the row reader and a QSaveFile and queues the head; Step then writes rows in
 * batches, Finish appends the tail and commits, and Cancel discards everything. Output bytes
 * gather in FBuffer and reach the file in blocks of kBlock. Every failure goes through Fail, which
 * cancels, so Running() is false afterwards and only Start begins again.
 */
#include "ExportEPG2Excel.h"
#include "DateFunc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const QString kMarker = u"<!-- #Data -->"_s;
const QString kCrLf = u"\r\n"_s;

QString Cell(const QString &text)
{
    return u"   <td>"_s + EscapeHtmlText(text) + u"</td>"_s + kCrLf;
}
} // namespace

QString EscapeHtmlText(const QString &text)
{
    // Only &, < and > are replaced; a text containing none of them is returned as it came, without
    // building a new string.
    const auto special = [](QChar c) { return c == u'&' || c == u'<' || c == u'>'; };
    if (std::none_of(text.cbegin(), text.cend(), special))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else
            out += c;
    }
    return out;
}

QString EPGExportRow(const QString &title, const QString &eTime, const QString &eDuration,
                     const QString &eDate, const QString &description)
{
    QString date;
    try {
        // DateStrToFolderDate may throw EConvertError; the fallback then keeps the stored text
        // with each '-' turned into '/', so 'a-b-c' is written as 'a/b/c'.
        date = DateStrToFolderDate(eDate);
    } catch (const EConvertError &) {
        // A date the calendar cannot read is written as stored.
        date = QString(eDate).replace(u'-', u'/');
    }
    return u" <tr>"_s + kCrLf + Cell(title) + Cell(eTime) + Cell(eDuration) + Cell(date)
           + Cell(description) + u" </tr>"_s + kCrLf;
}

QString ExportTemplatePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"ExportTemplate.xls"_s);
}

// Records the reason, drops the reader and the output, and returns false so that callers can end
// with return Fail(...).
bool TEPGExporter::Fail(const QString &error)
{
    FError = error;
    Cancel();
    return false;
}

bool TEPGExporter::Start(const TEPGQuery &query, const QString &templatePath,
                         const QString &outputPath)
{
    // A second Start discards any export still running, its temporary output included.
    Cancel();
    FCount = 0;
    FError.clear();
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(u"The template %1 cannot be read: %2"_s.arg(QDir::toNativeSeparators(templatePath),
                                                                 file.errorString()));
    // UTF-8: the system's code page here, and what the template's head declares.
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype at = text.indexOf(kMarker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return Fail(u"The template %1 has no %2 marker."_s.arg(QDir::toNativeSeparators(templatePath), kMarker));
    FTail = text.mid(at + kMarker.size());
    if (!FRows.Open(query))
        return Fail(u"The guide rows cannot be read: "_s + FRows.Error());
    // Indices are looked up once; a column the statement lacks gives -1, which Text(int) turns
    // into an empty cell rather than a failure.
    FTitle = FRows.Column(u"Title"_s);
    FETime = FRows.Column(u"ETime"_s);
    FEDuration = FRows.Column(u"EDuration"_s);
    FEDate = FRows.Column(u"EDate"_s);
    FDescription = FRows.Column(u"Description"_s);
    FBuffer.clear();
    FOutput = std::make_unique<QSaveFile>(outputPath);
    // A folder where no temporary file can be made (a share, say) is written directly.
    FOutput->setDirectWriteFallback(true);
    if (!FOutput->open(QIODevice::WriteOnly))
        return Fail(u"%1 cannot be written: %2"_s.arg(QDir::toNativeSeparators(outputPath),
                                                      FOutput->errorString()));
    return Write(text.left(at));
}

bool TEPGExporter::Write(const QString &text)
{
    FBuffer += text.toUtf8();
    // Flushes only once the buffer reaches kBlock: with 60 KiB queued, a 5 KiB row makes 65 KiB,
    // at least 65536 bytes, and the whole buffer is written.
    return FBuffer.size() < kBlock || Flush();
}

bool TEPGExporter::Flush()
{
    // A short write counts as a failure; the buffer is emptied either way.
    const qint64 written = FOutput->write(FBuffer);
    const bool ok = written == FBuffer.size();
    FBuffer.clear();
    if (!ok)
        return Fail(u"%1 cannot be written: %2"_s.arg(QDir::toNativeSeparators(FOutput->fileName()),
                                                      FOutput->errorString()));
    return true;
}

TEPGExporter::TStep TEPGExporter::Step(int maxRows)
{
    if (!Running())
        return TStep::Failed;
    for (int i = 0; i < maxRows; ++i) {
        // Next returns false both at the end and on a failure; only a non-empty Error() tells them
        // apart. End leaves the reader open until Finish.
        if (!FRows.Next()) {
            if (!FRows.Error().isEmpty()) {
                Fail(u"The guide rows cannot be read: "_s + FRows.Error());
                return TStep::Failed;
            }
            return TStep::End;
        }
        if (!Write(EPGExportRow(FRows.Text(FTitle), FRows.Text(FETime), FRows.Text(FEDuration),
                                FRows.Text(FEDate), FRows.Text(FDescription))))
            return TStep::Failed;
        ++FCount;
    }
    // More is returned after exactly maxRows rows even when the last of them was the final row;
    // the following call then reports End.
    return TStep::More;
}

bool TEPGExporter::Finish()
{
    if (!Running())
        return false;
    FRows.Close();
    // Flush here writes whatever is left, even below kBlock.
    if (!Write(FTail) || !Flush())
        return false;
    if (!FOutput->commit())
        return Fail(u"%1 cannot be written: %2"_s.arg(QDir::toNativeSeparators(FOutput->fileName()),
                                                      FOutput->errorString()));
    // Releasing the file makes Running() false, so a later Step or Finish returns at once.
    FOutput.reset();
    return true;
}

void TEPGExporter::Cancel()
{
    FRows.Close();
    FBuffer.clear();
    if (FOutput) {
        FOutput->cancelWriting();
        FOutput.reset();
    }
}
