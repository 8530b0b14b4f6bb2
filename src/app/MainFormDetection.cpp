// Access point detection: is the computer on the beacon's network? Decided from its own IPv4 addresses
// alone; nothing is sent.

#include "app/MainForm.h"

#include "app/lang/TsiLang.h"
#include "link/HostAddresses.h"

#include <QDir>
#include <QImageReader>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

QStringList SystemLocalAddresses() {
    QStringList addresses;
    for (const std::string &address : LocalIPv4Addresses())
        addresses.append(QString::fromStdString(address));
    return addresses;
}

} // namespace

void TfrmMain::imgConnectionClick(QObject *) {
    imgConnection->SetHitTest(false);
    const auto restore = qScopeGuard([this] {
        SetOperationRunning(false);
        imgConnection->SetHitTest(true);
    });
    SetOperationRunning(true);
    DetectAccessPoint();
}

void TfrmMain::GetLocalAddresses(QStringList &List) {
    List += FOptions.LocalAddresses ? FOptions.LocalAddresses() : SystemLocalAddresses();
}

void TfrmMain::DetectAccessPoint() {
    FNetworkAvailable = false;
    FApAvailable = false;
    if (EndpointIsOnThisComputer()) {
        // A beacon on this computer (a simulated one) is always within reach.
        FNetworkAvailable = true;
        FApAvailable = true;
    } else {
        QStringList addresses;
        GetLocalAddresses(addresses);
        if (addresses.isEmpty())
            return;
        FNetworkAvailable = true;
        const QString prefix = AccessPointPrefix();
        FApAvailable = std::any_of(addresses.cbegin(), addresses.cend(),
                                   [&prefix](const QString &address) { return address.startsWith(prefix); });
    }
    rbConnectionAP->setText(siLang->GetText(FApAvailable ? u"IDS_ACCESS_POINT"_s : u"IDS_NO_ACCESS_POINT"_s));
    ShowConnectionState();
}

bool TfrmMain::OnBeaconNetwork() {
    QStringList addresses;
    GetLocalAddresses(addresses);
    const QString prefix = AccessPointPrefix();
    return std::any_of(addresses.cbegin(), addresses.cend(),
                       [&prefix](const QString &address) { return address.startsWith(prefix); });
}

QString TfrmMain::AccessPointPrefix() const {
    // The beacon's /24 network with its trailing dot, so 192.168.120.7 is not taken for 192.168.12.x.
    const QString host = FZyHostInfo.Host;
    return host.left(host.lastIndexOf(u'.') + 1);
}

bool TfrmMain::EndpointIsOnThisComputer() const {
    return IsLoopbackAddress(FZyHostInfo.Host.toStdString()) ||
           FZyHostInfo.Host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0;
}

void TfrmMain::ShowConnectionState() {
    if (FApAvailable) {
        LoadBitmapResource(imgConnection, u"Bitmap_1"_s);
        imgConnection->repaint();
        rbConnectNetwork->setEnabled(true);
        cbConnectLightID->setEnabled(true);
        btnRefreshConnectionDetails->setEnabled(true);
    } else {
        LoadBitmapResource(imgConnection, u"Bitmap_2"_s);
        imgConnection->repaint();
        btnRefreshConnectionDetails->setEnabled(false);
    }
}

void TfrmMain::LoadBitmapResource(TImage *Image, const QString &Name) {
    // Picture names are looked up without regard to case.
    const QDir pictures(u":/bitmaps"_s);
    const QStringList entries = pictures.entryList(QDir::Files);
    const auto found = std::find_if(entries.cbegin(), entries.cend(), [&Name](const QString &entry) {
        return entry.compare(Name, Qt::CaseInsensitive) == 0;
    });
    if (found == entries.cend())
        throw std::runtime_error("Resource " + Name.toStdString() + " not found");
    // Read as the bitmap it is: a reader left to detect the format asks every image format plug-in
    // installed whether it knows it first, which loads them all (and their libraries) at start-up.
    QImageReader reader(pictures.filePath(*found), "BMP");
    reader.setAutoDetectImageFormat(false);
    QImage bitmap;
    if (!reader.read(&bitmap))
        throw std::runtime_error("Bitmap image is not valid: " + Name.toStdString());
    Image->SetBitmap(bitmap);
}
