// Seeded random update feeds: entries with line breaks, markup, control characters and texts
// moved between fields, signed in process; feeds cut and spliced. A signature verifies only for
// the very texts it was made for, and the feed reader never crashes or hangs.
#include "SeededRandom.h"
#include "TestRegistry.h"
#include "app/update/Appcast.h"

#include <QTest>
#include <QXmlStreamWriter>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>

using namespace obre;
using namespace obre::test;

namespace {

struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CtxFree {
    void operator()(EVP_MD_CTX *ctx) const { EVP_MD_CTX_free(ctx); }
};

// Makes a fresh Ed25519 key pair in memory. Nothing here throws: when the key cannot be made,
// m_key stays null and sign() returns an empty array, so the test checks the length of a first
// signature before it relies on the key.
class InProcessKey {
public:
    InProcessKey()
    {
        EVP_PKEY *made = nullptr;
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        EVP_PKEY_CTX_free);
        if (EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &made) == 1)
            m_key.reset(made);
        // The size goes in as the room in the buffer and comes out as the bytes written; a raw
        // Ed25519 public key takes 32, so the buffer is sized first.
        std::size_t size = 32;
        m_public.resize(32);
        if (m_key)
            EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char *>(m_public.data()), &size);
    }
    const QByteArray &publicKey() const { return m_public; }
    QByteArray sign(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
        QByteArray signature(64, '\0');
        std::size_t size = 64;
        // Ed25519 takes no separate digest, hence the null argument, and signs the whole message
        // in one call. Testing the key first keeps a null one away from OpenSSL.
        if (!m_key || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key.get()) != 1
            || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &size,
                              reinterpret_cast<const unsigned char *>(message.constData()), std::size_t(message.size()))
                != 1)
            return {};
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, PkeyFree> m_key;
    QByteArray m_public;
};

// Joins none to four pieces, so the text can be empty. About two pieces in three come from the
// table, the others are one character from U+0020 to U+301F (0x20 + 0x2FFF), which is below the
// surrogates, so no half of a pair appears.
QString randomText(std::mt19937 &rng)
{
    static const char *const texts[] = {
        "1.2.0", "120",
        "99.0",  "https://example.com/obre",
        "\n",    "\r\n",
        ":",     "3:",
        "0:\n",  "OBRE appcast entry 2\n",
        "<b>",   "&amp;",
        "]]>",   " ",
        "\t",    "\x01",
        "ü",     "✓",
        "",
    };
    QString text;
    for (int i = 0, n = int(rng() % 5); i < n; ++i)
        text += rng() % 3 ? QString::fromUtf8(texts[rng() % std::size(texts)])
                          : QString(QChar(char16_t(0x20 + rng() % 0x3000)));
    return text;
}

// Reordering these draws changes the entry a seed yields. The title and the signature keep their
// defaults.
AppcastEntry randomEntry(std::mt19937 &rng)
{
    AppcastEntry e;
    e.version = randomText(rng);
    e.shortVersion = randomText(rng);
    e.link = randomText(rng);
    e.notes = randomText(rng);
    return e;
}

// The four texts cut at other places of their joined text.
AppcastEntry recut(const AppcastEntry &e, std::mt19937 &rng)
{
    // For the joined text abcdef and cuts 4, 1, 4, sorting gives 1, 4, 4 and the parts a, bcd, an
    // empty text and ef. Only the borders move, and they can fall where they were, so the callers
    // filter with sameTexts().
    const QString joined = e.version + e.shortVersion + e.link + e.notes;
    qsizetype cuts[3];
    // The + 1 allows a cut at the very end and keeps the modulo from being zero when the four
    // texts are empty.
    for (qsizetype &cut : cuts)
        cut = qsizetype(rng() % (joined.size() + 1));
    // Unsorted cuts would give negative lengths below, and the parts would no longer join back to
    // the same text.
    std::sort(std::begin(cuts), std::end(cuts));
    AppcastEntry out;
    out.version = joined.left(cuts[0]);
    out.shortVersion = joined.mid(cuts[0], cuts[1] - cuts[0]);
    out.link = joined.mid(cuts[1], cuts[2] - cuts[1]);
    out.notes = joined.mid(cuts[2]);
    return out;
}

bool sameTexts(const AppcastEntry &a, const AppcastEntry &b)
{
    // Title and signature are left out, as recut() moves neither. A null and an empty QString
    // compare equal here.
    return a.version == b.version && a.shortVersion == b.shortVersion && a.link == b.link && a.notes == b.notes;
}

QByteArray feedOf(const QList<AppcastEntry> &entries)
{
    QByteArray xml;
    QXmlStreamWriter out(&xml);
    out.writeStartDocument();
    out.writeStartElement("rss");
    out.writeNamespace("http://www.andymatuschak.org/xml-namespaces/sparkle", "sparkle");
    out.writeNamespace("https://obre.example/appcast", "obre");
    out.writeStartElement("channel");
    for (const AppcastEntry &e : entries) {
        out.writeStartElement("item");
        out.writeTextElement("title", e.title);
        out.writeTextElement("http://www.andymatuschak.org/xml-namespaces/sparkle", "version", e.version);
        out.writeTextElement("http://www.andymatuschak.org/xml-namespaces/sparkle", "shortVersionString",
                             e.shortVersion);
        out.writeTextElement("link", e.link);
        out.writeTextElement("description", e.notes);
        if (e.signature)
            out.writeTextElement("https://obre.example/appcast", "edSignature",
                                 QString::fromLatin1(e.signature->toBase64()));
        out.writeEndElement();
    }
    out.writeEndDocument();
    return xml;
}

// Texts a feed can carry as they are: XML has no control characters but tab and line breaks
// (and reads a carriage return as a line break), and the reader trims each text.
QString throughXml(const QString &text)
{
    // U+0001, a space, the letter a, CR and LF come out as just a: the loop drops U+0001 and CR,
    // trimmed() the space and LF. A second pass changes nothing.
    QString kept;
    for (const QChar c : text)
        if (c.unicode() >= 0x20 || c == u'\t' || c == u'\n')
            kept += c;
    return kept.trimmed();
}

} // namespace

class AppcastRandomTest : public QObject {
    Q_OBJECT

private slots:
    void signaturesHoldOnlyForTheirTexts()
    {
        const InProcessKey key;
        QVERIFY(key.sign("x").size() == 64);
        QString failure;
        const unsigned seeds = runSeeds([&](unsigned seed, std::mt19937 &rng) {
            // QVERIFY returns without a value, which a lambda returning bool cannot do. A failed
            // check therefore stores its text with the seed, and the test verifies that text after
            // runSeeds().
            const auto fail = [&](const QString &what) {
                failure = QStringLiteral("seed %1: %2").arg(seed).arg(what);
                return false;
            };
            AppcastEntry genuine = randomEntry(rng);
            const QByteArray signature = key.sign(genuine.signedBytes());
            if (!verifyEd25519(key.publicKey(), genuine.signedBytes(), signature))
                return fail(QStringLiteral("a genuine signature does not verify"));
            for (int i = 0; i < 8; ++i) {
                const AppcastEntry moved = recut(genuine, rng);
                if (!sameTexts(moved, genuine) && verifyEd25519(key.publicKey(), moved.signedBytes(), signature))
                    return fail(QStringLiteral("texts moved between fields keep the signature"));
            }

            // Through the feed: what reads back is the entry's texts, and it verifies exactly
            // when they are the signed ones.
            for (QString *text : {&genuine.version, &genuine.shortVersion, &genuine.link, &genuine.notes})
                *text = throughXml(*text);
            // The texts may have changed just above, so the first signature no longer fits them
            // and a new one is made.
            genuine.signature = key.sign(genuine.signedBytes());
            AppcastEntry forged = recut(genuine, rng);
            forged.signature = genuine.signature;
            QByteArray xml = feedOf({genuine, forged});
            const auto parsed = parseAppcast(xml);
            if (!parsed || parsed->size() != 2)
                return fail(QStringLiteral("the feed does not read back: ") + (parsed ? QString() : parsed.error()));
            if (!sameTexts(parsed->at(0), genuine))
                return fail(QStringLiteral("the entry's texts change in the feed"));
            // The forged entry is judged by what was read, not by what was written: a cut beside a
            // space leaves a text that the reader trims, so the texts to compare and verify are
            // the ones that came back.
            const AppcastEntry &read = parsed->at(1);
            if (!sameTexts(read, genuine) && verifyEd25519(key.publicKey(), read.signedBytes(), *read.signature))
                return fail(QStringLiteral("a forged entry verifies"));

            // A cut or spliced feed reads or fails, nothing else.
            for (int i = 0, n = 1 + int(rng() % 3); i < n && !xml.isEmpty(); ++i) {
                // The loop runs only while bytes are left, so neither modulo is by zero; a
                // truncation at 0 ends it. Positions count bytes, so a cut or a copied run of up
                // to 39 bytes can split a UTF-8 character.
                const qsizetype at = qsizetype(rng() % xml.size());
                if (rng() % 2)
                    xml.truncate(at);
                else
                    xml.insert(at, xml.mid(qsizetype(rng() % xml.size()), qsizetype(rng() % 40)));
            }
            (void)parseAppcast(xml);
            return true;
        });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        qInfo("%u seeds", seeds);
    }
};

OBRE_TEST(AppcastRandomTest)
#include "AppcastRandomTest.moc"
