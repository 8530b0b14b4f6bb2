/*
 * Makes a fleet report from the history file and writes it to a file or to the output stream.
 * TakeOptions checks every option first and fixes the format, so Run can rely on a PDF having a
 * file to go to. Run then gathers the report, renders all of it in memory and only then writes.
 * AsksForPdfReport stands apart: it answers from the raw arguments before the options are parsed,
 * and must recognise the same ways of asking for a PDF.
 */
#include "cli/ReportCommand.h"

#include "profile/WholeFile.h"
#include "report/ReportCsv.h"
#include "report/ReportHtml.h"
#include "report/ReportPdf.h"
#include "report/ReportSource.h"
#include "report/WordedDifference.h"

#include <QDir>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Beyond any battery of a beacon: a mark outside means a mistyped number.
constexpr double HighestLowVolts = 30.0;
constexpr int HighestStaleDays = 36500;

QString FormatName(TReportFormat format) {
    switch (format) {
    case TReportFormat::Html:
        return u"html"_s;
    case TReportFormat::Pdf:
        return u"pdf"_s;
    case TReportFormat::Csv:
        break;
    }
    return u"csv"_s;
}

// Compares with the names FormatName gives, so each format is spelled in one place. The match is
// exact: "PDF" is refused.
std::optional<TReportFormat> FormatByName(const QString &name) {
    for (const TReportFormat format : {TReportFormat::Html, TReportFormat::Pdf, TReportFormat::Csv}) {
        if (name == FormatName(format))
            return format;
    }
    return std::nullopt;
}

} // namespace

QString TReportCommand::TakeOptions(const TCommandArguments &arguments) {
    std::optional<TReportFormat> given;
    if (arguments.IsSet(u"format"_s)) {
        const QString format = arguments.Value(u"format"_s);
        given = FormatByName(format);
        if (!given)
            return u"--format \"%1\": report expects html, pdf or csv"_s.arg(format);
    }
    FOutputFile = arguments.Value(u"output"_s);
    // An option given with an empty value must be told apart from one left out, since an empty
    // FOutputFile means the output stream.
    if (arguments.IsSet(u"output"_s) && FOutputFile.isEmpty())
        return u"--output needs a FILE"_s;
    // The file's name says what it holds: a fleet.pdf holding HTML opens nowhere.
    const std::optional<TReportFormat> named = ReportFormatOfFile(FOutputFile);
    if (given && named && *given != *named)
        return u"--format %1 does not agree with the output file %2, whose name asks for %3"_s.arg(
            FormatName(*given), QDir::toNativeSeparators(FOutputFile), FormatName(*named));
    // An explicit --format comes first, then the file's name, then HTML: --output fleet.pdf alone
    // gives a PDF, and no options at all give HTML.
    FFormat = given ? *given : named.value_or(TReportFormat::Html);
    // Run sends a report without a file through a text stream as UTF-8, which would damage the
    // binary bytes of a PDF.
    if (FFormat == TReportFormat::Pdf && FOutputFile.isEmpty())
        return u"report --format pdf needs --output FILE"_s;
    FStandardFile = arguments.Value(u"standard"_s);
    if (arguments.IsSet(u"standard"_s) && FStandardFile.isEmpty())
        return u"--standard needs a PROFILE"_s;
    if (arguments.IsSet(u"lang"_s)) {
        FOptions.Language = LanguageByCode(arguments.Value(u"lang"_s));
        if (!FOptions.Language)
            return u"--lang \"%1\": expected fr or en"_s.arg(arguments.Value(u"lang"_s));
    }
    if (arguments.IsSet(u"low"_s)) {
        bool ok = false;
        const double volts = arguments.Value(u"low"_s).toDouble(&ok);
        if (!ok || !(volts > 0 && volts < HighestLowVolts))
            return u"--low \"%1\": expected volts above 0 and below %2, as 11.5"_s
                .arg(arguments.Value(u"low"_s))
                .arg(HighestLowVolts);
        FOptions.LowVolts = volts;
    }
    if (arguments.IsSet(u"stale"_s)) {
        bool ok = false;
        const int days = arguments.Value(u"stale"_s).toInt(&ok);
        // Both ends are allowed here, 1 and 36500. A fraction such as 1.5 already fails in toInt.
        if (!ok || days < 1 || days > HighestStaleDays)
            return u"--stale \"%1\": expected a whole number of days from 1 to %2"_s
                .arg(arguments.Value(u"stale"_s))
                .arg(HighestStaleDays);
        FOptions.StaleDays = days;
    }
    return {};
}

int TReportCommand::Run(const TCommandContext &context) {
    // The time and zone come from the settings and must be set before the report is gathered, as
    // FOptions is handed over on the next call.
    FOptions.Now = context.Settings.ComputerClock();
    FOptions.Zone = context.Settings.Zone;
    QString error;
    const auto report = FleetReportOfHistory(context.Settings.HistoryPath, FStandardFile, FOptions, error);
    if (!report) {
        context.Errors << "zybeacon: " << error << Qt::endl;
        return ExitBadInput;
    }
    QByteArray bytes;
    switch (FFormat) {
    case TReportFormat::Html:
        bytes = FleetReportHtml(*report);
        break;
    case TReportFormat::Csv:
        bytes = FleetReportCsv(*report);
        break;
    case TReportFormat::Pdf:
        // This is the one renderer here that reports failure, and it does so before the output
        // file is touched, so an earlier report under that name remains.
        if (!FleetReportPdf(*report, bytes, error)) {
            context.Errors << "zybeacon: the PDF report cannot be made: " << error << Qt::endl;
            return ExitOutputFailed;
        }
        break;
    }
    if (FOutputFile.isEmpty()) {
        context.Output << QString::fromUtf8(bytes) << Qt::flush;
        return ExitSuccess;
    }
    // An empty text means success; anything else is the reason the file was not written.
    if (const QString why = ReplaceFileWhole(FOutputFile, bytes); !why.isEmpty()) {
        context.Errors << "zybeacon: cannot write the report " << QDir::toNativeSeparators(FOutputFile)
                       << ": " << why << Qt::endl;
        return ExitOutputFailed;
    }
    context.Output << "Report of " << report->Summary.Beacons
                   << (report->Summary.Beacons == 1 ? " beacon" : " beacons") << " written to "
                   << QDir::toNativeSeparators(FOutputFile) << "." << Qt::endl;
    return ExitSuccess;
}

// Looks for two things in any order: the word report, and a PDF asked for by --format or by the
// output file's name. For "report --output fleet.pdf" the first argument sets report, the second
// looks ahead to the file name and sets pdf, and the result is true. Options count with one dash
// or two, and with their value after a space or an equals sign. A new way to ask for a PDF in
// TakeOptions has to be added here as well.
bool AsksForPdfReport(int argc, char **argv) {
    bool report = false;
    bool pdf = false;
    const auto pdfFile = [](const char *file) {
        return ReportFormatOfFile(QString::fromLocal8Bit(file)) == TReportFormat::Pdf;
    };
    for (int index = 1; index < argc; ++index) {
        const char *argument = argv[index];
        if (std::strcmp(argument, "report") == 0)
            report = true;
        const bool format = std::strcmp(argument, "--format") == 0 || std::strcmp(argument, "-format") == 0;
        // The bound keeps an option that comes last, with no value after it, from reading past the
        // arguments.
        if (format && index + 1 < argc && std::strcmp(argv[index + 1], "pdf") == 0)
            pdf = true;
        if (std::strcmp(argument, "--format=pdf") == 0 || std::strcmp(argument, "-format=pdf") == 0)
            pdf = true;
        const bool output = std::strcmp(argument, "--output") == 0 || std::strcmp(argument, "-output") == 0;
        if (output && index + 1 < argc && pdfFile(argv[index + 1]))
            pdf = true;
        for (const char *prefix : {"--output=", "-output="}) {
            // The file name starts right after the prefix: "--output=fleet.pdf" skips 9 characters
            // and leaves "fleet.pdf".
            if (std::strncmp(argument, prefix, std::strlen(prefix)) == 0 &&
                pdfFile(argument + std::strlen(prefix)))
                pdf = true;
        }
    }
    return report && pdf;
}
