/*
 * Implements the date subcommand. RunDateCommand takes either a single "--option=value" argument
 * or an option and a value as two arguments, then passes the value to ToShamsi or ToGregorian.
 * Each converter first checks the text against a strict pattern and then calls the calendar
 * functions. A thrown EConvertError gives the same invalid-date message as text that fails the
 * pattern. Every failure, whether bad usage or a bad date, exits with 2.
 */
#include "CliDate.h"

#include "DateFunc.h"

#include <QRegularExpression>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitUsage = 2;

const QString Usage = uR"(Usage: tessaly date --to-shamsi YYYY-MM-DD
       tessaly date --to-gregorian YYYY/MM/DD

Converts one date between the Gregorian and the Solar Hijri (Shamsi) calendar
and prints it as YYYY/MM/DD.

Options:
  --to-shamsi YYYY-MM-DD     Gregorian date to Solar Hijri
  --to-gregorian YYYY/MM/DD  Solar Hijri date to Gregorian
  -h, --help                 show this help
)"_s;

int UsageError(QTextStream &err, const QString &message)
{
    err << "tessaly date: " << message << "\n" << Usage;
    return ExitUsage;
}

// Shares exit status 2 with usage errors, so a script cannot tell a bad date from a bad option by
// the status alone.
int InvalidDate(QTextStream &err, const QString &kind, const QString &text, const QString &form)
{
    err << "tessaly date: not a valid " << kind << " date: '" << text << "' (expected " << form
        << ")\n";
    return ExitUsage;
}

int ToShamsi(const QString &text, QTextStream &out, QTextStream &err)
{
    static const QRegularExpression form(u"^(\\d{1,4})-(\\d{1,2})-(\\d{1,2})$"_s);
    const QRegularExpressionMatch m = form.match(text);
    // QDate rejects impossible days: 2023-02-30 gives an invalid date and the same message as
    // malformed text.
    const QDate date = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(),
                                            m.captured(3).toInt())
                                    : QDate();
    if (!date.isValid())
        return InvalidDate(err, u"Gregorian"_s, text, u"YYYY-MM-DD"_s);
    // The conversion can still throw for a valid QDate, and that case is reported like any other
    // invalid date.
    try {
        out << DateToShamsiStr(date) << "\n";
    } catch (const EConvertError &) {
        return InvalidDate(err, u"Gregorian"_s, text, u"YYYY-MM-DD"_s);
    }
    return ExitOk;
}

int ToGregorian(const QString &text, QTextStream &out, QTextStream &err)
{
    // The viewer's parser is lenient (blanks, signs, missing parts read as 0);
    // the tool only takes the plain form.
    static const QRegularExpression form(u"^\\d{1,5}/\\d{1,2}/\\d{1,2}$"_s);
    if (!form.match(text).hasMatch())
        return InvalidDate(err, u"Solar Hijri"_s, text, u"YYYY/MM/DD"_s);
    try {
        // The text has passed the pattern, but the month and day are checked only by the
        // conversion, which throws for values it rejects.
        out << ShamsiStrToGregorianStr(text) << "\n";
    } catch (const EConvertError &) {
        return InvalidDate(err, u"Solar Hijri"_s, text, u"YYYY/MM/DD"_s);
    }
    return ExitOk;
}

} // namespace

int RunDateCommand(const QStringList &args, QTextStream &out, QTextStream &err)
{
    // Help is only recognised as the sole argument; "-h x" reaches the option check and is
    // reported as an unknown option.
    if (args.size() == 1 && (args.first() == u"--help"_s || args.first() == u"-h"_s)) {
        out << Usage;
        return ExitOk;
    }
    QString option;
    QString value;
    // The text splits at the first '=': "--to-shamsi=2024-03-20" gives the option "--to-shamsi"
    // and the value "2024-03-20", and any later '=' stays in the value.
    if (args.size() == 1 && args.first().contains(u'=')) {
        option = args.first().section(u'=', 0, 0);
        value = args.first().section(u'=', 1);
    } else if (args.size() == 2) {
        option = args.at(0);
        value = args.at(1);
    } else if (args.isEmpty()) {
        return UsageError(err, u"no conversion given"_s);
    } else if (args.size() == 1) {
        return UsageError(err, u"'%1' needs a date or is not an option"_s.arg(args.first()));
    } else {
        return UsageError(err, u"too many arguments"_s);
    }
    // Options are compared exactly, so abbreviations and other spellings fall through to the
    // unknown-option error.
    if (option == u"--to-shamsi"_s)
        return ToShamsi(value, out, err);
    if (option == u"--to-gregorian"_s)
        return ToGregorian(value, out, err);
    return UsageError(err, u"unknown option '%1'"_s.arg(option));
}
