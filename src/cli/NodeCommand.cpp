#include "cli/NodeCommand.h"

#include "cli/BeaconCalls.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::StringLiterals;

QString TNodeCommand::TakeOptions(const TCommandArguments &arguments) {
    FBeacon = arguments.Beacon;
    FJson = arguments.IsSet(u"json"_s);
    return {};
}

int TNodeCommand::Run(const TCommandContext &context) {
    TNodeIdent node{};
    const int result =
        Exchange(context, FBeacon, [&] { return ReadNode(FBeacon, node, context.Settings.Runner); });
    if (result != ExitSuccess)
        return result;
    if (FJson)
        context.Output << QJsonDocument(QJsonObject{{u"nodeAddress"_s, int(node.NodeAddress)}}).toJson();
    else
        context.Output << "Node address: " << NodeAddressText(node.NodeAddress) << Qt::endl;
    context.Output.flush();
    return ExitSuccess;
}
