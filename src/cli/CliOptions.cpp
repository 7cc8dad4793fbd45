/*
 * Walks the arguments left to right and stores each option's value in its target, so a repeated
 * option keeps its last value. An unknown argument or a missing value stops the walk with a
 * message, and "--help" stops it at once.
 */
#include "CliOptions.h"

using namespace Qt::StringLiterals;

QString ParseCliOptions(const QStringList &args, const QList<TCliOption> &options, bool &help)
{
    help = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == u"--help"_s || arg == u"-h"_s) {
            help = true;
            return {};
        }
        QString option = arg;
        QString value;
        bool hasValue = false;
        // Only a long option splits, at its first '=': "--to=a=b" gives value "a=b", while "-t=1"
        // is matched whole.
        if (arg.startsWith(u"--"_s) && arg.contains(u'=')) {
            option = arg.section(u'=', 0, 0);
            value = arg.section(u'=', 1);
            hasValue = true;
        }
        const TCliOption *match = nullptr;
        for (const TCliOption &o : options)
            if (o.Names.contains(option))
                match = &o;
        if (!match)
            return u"unknown argument '%1'"_s.arg(arg);
        if (!hasValue) {
            if (i + 1 >= args.size())
                return u"'%1' needs a value"_s.arg(option);
            value = args.at(++i);
        }
        *match->Target = value;
        if (match->Given)
            *match->Given = true;
    }
    return {};
}
