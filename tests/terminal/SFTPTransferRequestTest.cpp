/*
 * Checks what makes two transfer endpoints or requests equal, and that the production check looks
 * at an endpoint's environment and, for a request, at its destination alone.
 */
#include "files/transfer/SFTPTransferRequest.h"
#include "TestRegistry.h"

#include <QTest>

using namespace obre;

class SFTPTransferRequestTest : public QObject {
    Q_OBJECT
private slots:
    void equalityAndProduction()
    {
        const QUrl file = QUrl::fromLocalFile("/tmp/a.txt");
        const auto a = SFTPTransferEndpoint::local(file);
        const auto b = SFTPTransferEndpoint::local(file);
        // Two calls with the same URL give unequal endpoints of equal kind, so code looking for
        // the same place must compare kind and not the whole endpoint.
        QVERIFY(a != b);
        QVERIFY(a.kind == b.kind);

        const QUuid session = QUuid::createUuid();
        const SFTPTransferEndpoint::Remote dev{session, "web", "/srv/App", EnvironmentID::dev};
        SFTPTransferEndpoint::Remote prod = dev;
        prod.environment = EnvironmentID::prod;
        SFTPTransferEndpoint::Remote lower = dev;
        // Remote paths compare with letter case: /srv/App and /srv/app are two places.
        lower.path = "/srv/app";
        QVERIFY(dev != prod && dev != lower);
        // Same session, host and environment on both sides still differ by where the item lives.
        QVERIFY(SFTPTransferEndpoint::Kind(QUrl::fromLocalFile("/srv/App")) != SFTPTransferEndpoint::Kind(dev));

        // The source is on production and the destination is not, so this request must not count
        // as production.
        SFTPTransferRequest request{QUuid::createUuid(),
                                    {SFTPTransferEndpoint::onHost(prod)},
                                    SFTPTransferEndpoint::onHost(dev),
                                    SFTPTransferKind::remoteToRemote,
                                    std::nullopt};
        QVERIFY(!request.isDestinationProduction());
        SFTPTransferRequest withSize = request;
        withSize.estimatedBytes = 10;
        QVERIFY(request != withSize);
        // withSize is a separate copy made earlier, so this change affects request alone.
        request.destination = SFTPTransferEndpoint::onHost(prod);
        QVERIFY(request.isDestinationProduction());
        QVERIFY(!SFTPTransferEndpoint::local(file).isProduction());
        SFTPTransferEndpoint::Remote staging = dev;
        staging.environment = EnvironmentID::staging;
        QVERIFY(!SFTPTransferEndpoint::onHost(staging).isProduction()); // only PROD raises the warning
    }
};

OBRE_TEST(SFTPTransferRequestTest)
#include "SFTPTransferRequestTest.moc"
