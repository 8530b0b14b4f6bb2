/*
 * Synchronises the local history with a team server, or prepares that server's tables and roles
 * when asked to. Run settles the address first, from the option or from the saved settings, and
 * parses it before any connection is made. Creating the schema then ends the command; otherwise
 * the sync runs, its issues are listed and its result decides the exit code. An address given on
 * the command line is saved only at the end.
 */
#include "cli/SyncCommand.h"

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "history/TeamServer.h"
#include "history/TeamSettings.h"
#include "history/TeamSync.h"

using namespace Qt::StringLiterals;

namespace {

int Usage(QTextStream &errors, const QString &message) {
    errors << "zybeacon: " << message << Qt::endl << "Try 'zybeacon --help'." << Qt::endl;
    return ExitUsage;
}

int CreateSchema(const TTeamServerAddress &address, const TCommandLineSettings &settings, QTextStream &output,
                 QTextStream &errors) {
    TTeamServer server(address);
    // The first try goes without a password, as the server may not need one. The prompt follows
    // only when the server asks for a password and the settings provide a way to ask; if none is
    // given, connected stays false and the first error is shown.
    bool connected = server.Connect();
    if (!connected && server.NeedsPassword() && settings.AskPassword) {
        if (const auto password = settings.AskPassword(u"Password for %1: "_s.arg(address.Key())))
            connected = server.Connect(*password);
    }
    if (!connected) {
        errors << "zybeacon: cannot reach the team server " << AddressForDisplay(address.Url) << ": "
               << server.ErrorText() << Qt::endl;
        return ExitSyncFailed;
    }
    // The tables and roles are made over the connection opened above, so the login used must be
    // allowed to create both.
    if (!server.CreateSchema()) {
        errors << "zybeacon: the team server " << AddressForDisplay(address.Url)
               << " refused to make the tables and roles: " << server.ErrorText() << Qt::endl;
        return ExitSyncFailed;
    }
    output << "The team's tables and roles are ready on " << AddressForDisplay(address.Url) << "." << Qt::endl
           << "Give each technician a login in the technicians' role, its password typed at the prompt:"
           << Qt::endl
           << "  createuser --pwprompt --role=zybeacon_technician tech1" << Qt::endl
           << "then run this again, so that the new login gets the technicians' time limits." << Qt::endl;
    return ExitSuccess;
}

} // namespace

QString TSyncCommand::TakeOptions(const TCommandArguments &arguments) {
    FServerGiven = arguments.Value(u"server"_s);
    // Refusing an empty value here lets Run read an empty FServerGiven as "option not given" and
    // fall back on the saved address.
    if (arguments.IsSet(u"server"_s) && FServerGiven.isEmpty())
        return u"--server needs the server's address, postgresql://USER@HOST/DATABASE"_s;
    FCreateSchema = arguments.IsSet(u"create-schema"_s);
    return {};
}

int TSyncCommand::Run(const TCommandContext &context) {
    const TCommandLineSettings &settings = context.Settings;
    QTextStream &output = context.Output;
    QTextStream &errors = context.Errors;
    const bool given = !FServerGiven.isEmpty();
    // The option wins over the saved address, and the settings file is not read for it when the
    // option is given.
    const QString url = given ? FServerGiven : ReadTeamSettings(settings.TeamSettingsPath).Server;
    if (url.isEmpty())
        return Usage(errors, u"no team server yet: give its address once with --server "
                             u"postgresql://USER@HOST/DATABASE"_s);
    QString why;
    const auto address = ParseTeamServerAddress(url, why);
    if (!address)
        return Usage(errors, u"--server: "_s + why);

    // This returns before the sync and before the address is saved, so --server together with
    // --create-schema does not change the remembered address.
    if (FCreateSchema)
        return CreateSchema(*address, settings, output, errors);

    TSyncRequest request;
    request.HistoryPath = settings.HistoryPath;
    request.Server = *address;
    request.AskPassword = settings.AskPassword;
    request.Origin = LocalOriginName(settings.TeamSettingsPath);
    const TSyncResult result = SyncHistory(request);
    // The warning and both lists are printed before the result is examined, so a sync that broke
    // off still names the visits it could not settle.
    if (!result.Warning.isEmpty())
        errors << "zybeacon: warning: " << result.Warning << Qt::endl;
    for (const TSyncIssue &visit : result.SetAside)
        errors << "zybeacon: visit " << visit.Id << " (" << visit.Uuid
               << ") set aside, the team server did not take it: " << visit.Reason << Qt::endl;
    for (const TSyncIssue &visit : result.Conflicts)
        errors << "zybeacon: visit " << visit.Id << " (" << visit.Uuid << ") in conflict: " << visit.Reason
               << Qt::endl;
    if (!result.Ok()) {
        // Any visit handled before the failure counts: 3 sent, 0 received and 0 already there give
        // 3, and the message adds what was done. With all three at 0 that part is left out.
        const bool partly = result.Counts.Sent + result.Counts.Received + result.Counts.AlreadyThere > 0;
        errors << "zybeacon: ";
        if (result.Failure == TSyncFailure::History)
            errors << "the history could not be synchronised: " << result.Error;
        else
            errors << "cannot synchronise with the team server " << AddressForDisplay(address->Url) << ": "
                   << result.Error;
        if (partly)
            errors << " (before that: " << SyncCountsText(result.Counts)
                   << "; the next sync finishes the work)";
        errors << Qt::endl;
        // The exit code tells a script where to look: ExitBadInput for the local history,
        // ExitSyncFailed for the server or the way to it.
        return result.Failure == TSyncFailure::History ? ExitBadInput : ExitSyncFailed;
    }
    // The address is remembered once it has worked, so that a typing mistake is not.
    if (given && !SaveTeamServer(url, why, settings.TeamSettingsPath))
        errors << "zybeacon: the server's address was not remembered: " << why << Qt::endl;
    else if (given && TeamServerWithoutSecrets(url) != url)
        errors
            << "zybeacon: the address is remembered without the key's passphrase (sslpassword): keep it in "
               "a service file, or type it when asked"
            << Qt::endl;
    // Trouble with remembering the address only adds a message above. The visits are synchronised
    // by then, so the command still ends with ExitSuccess.
    output << SyncCountsText(result.Counts) << Qt::endl;
    return ExitSuccess;
}
