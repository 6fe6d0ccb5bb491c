/*
 * Two services share this code. Log lines, whether from the engine through onEngineMessage or from
 * the bridge through log, pass through redacted before they reach one process-wide sink, and
 * nothing is delivered while no sink is set. The other service is OpenSSL work: turning a PEM
 * certificate into the fingerprint and names used for the pin check, and loading the providers
 * NTLM depends on. A sink has to be set before the legacy crypto is loaded if its status line is
 * to be seen.
 */
#include "rdp/bridge/RDPBridgeSession.h"

#include <winpr/wlog.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>

namespace {

std::atomic<rdp_bridge_log_fn> logSink{nullptr};
std::atomic<bool> cryptoLoaded{false};
std::mutex secretsLock;
std::vector<std::string> secrets;

// Works on its own copy and holds secretsLock only while scanning, so the sink later runs without
// the lock. With "pw1" registered, "user pw1" becomes "user ***".
std::string redacted(std::string line)
{
    std::lock_guard lock(secretsLock);
    for (const auto &secret : secrets) {
        for (size_t at = line.find(secret); at != std::string::npos; at = line.find(secret, at))
            line.replace(at, secret.size(), "***");
    }
    return line;
}

// Only warnings and worse leave the engine: its trace and debug output of the authentication
// functions dumps protocol messages that carry credential material.
BOOL onEngineMessage(const wLogMessage *message)
{
    rdp_bridge_log_fn sink = logSink.load();
    if (!sink || !message || message->Level < WLOG_WARN)
        return TRUE;
    char line[1024];
    std::snprintf(line, sizeof line, "[%s] %s", message->FunctionName ? message->FunctionName : "",
                  message->TextString ? message->TextString : "");
    sink(redacted(line).c_str());
    return TRUE;
}

std::string nameText(X509_NAME *name)
{
    if (!name)
        return {};
    char buffer[512];
    X509_NAME_oneline(name, buffer, sizeof buffer);
    return buffer;
}

} // namespace

namespace rdpbridge {

void registerSecret(const std::string &secret)
{
    // An empty string is found at every position, so the replace loop in redacted would never
    // finish with one in the list.
    if (secret.empty())
        return;
    std::lock_guard lock(secretsLock);
    // Duplicates are kept: two sessions with the same password hold two entries, and forgetSecret
    // removes one at a time, so the other session stays masked.
    secrets.push_back(secret);
}

void forgetSecret(const std::string &secret)
{
    std::lock_guard lock(secretsLock);
    const auto it = std::find(secrets.begin(), secrets.end(), secret);
    if (it != secrets.end()) {
        std::fill(it->begin(), it->end(), '\0');
        secrets.erase(it);
    }
}

void log(const std::string &line)
{
    if (rdp_bridge_log_fn sink = logSink.load())
        sink(redacted(line).c_str());
}

} // namespace rdpbridge

namespace {

// Seconds since the epoch in UTC, which is why timegm is used and not mktime; a missing or
// unreadable time gives 0.
int64_t secondsOf(const ASN1_TIME *time)
{
    struct tm parts = {};
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return 0;
    return int64_t(timegm(&parts));
}

} // namespace

// The fingerprint is appended to, so pass an empty string. On false no output has been touched.
bool rdpBridgeReadCertificate(const BYTE *pem, size_t length, std::string &fingerprint, std::string &commonName,
                              std::string &subject, std::string &issuer, int64_t &notBefore, int64_t &notAfter)
{
    BIO *bio = BIO_new_mem_buf(pem, int(length));
    X509 *cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!cert)
        return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (X509_digest(cert, EVP_sha256(), digest, &size)) {
        static const char hex[] = "0123456789abcdef";
        for (unsigned i = 0; i < size; ++i) {
            if (i)
                fingerprint.push_back(':');
            // High nibble first: the byte 0xA7 becomes "a7".
            fingerprint.push_back(hex[digest[i] >> 4]);
            fingerprint.push_back(hex[digest[i] & 15]);
        }
    }
    char cn[256] = {};
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn) > 0)
        commonName = cn;
    subject = nameText(X509_get_subject_name(cert));
    issuer = nameText(X509_get_issuer_name(cert));
    notBefore = secondsOf(X509_get0_notBefore(cert));
    notAfter = secondsOf(X509_get0_notAfter(cert));
    X509_free(cert);
    return true;
}

extern "C" {

void rdp_bridge_set_log_sink(rdp_bridge_log_fn sink)
{
    logSink.store(sink);
}

void rdp_bridge_install_wlog_appender(void)
{
    wLog *root = WLog_GetRoot();
    if (!root)
        return;
    WLog_SetLogAppenderType(root, WLOG_APPENDER_CALLBACK);
    wLogAppender *appender = WLog_GetLogAppender(root);
    wLogCallbacks callbacks{};
    callbacks.message = onEngineMessage;
    WLog_ConfigureAppender(appender, "callbacks", &callbacks);
    WLog_SetLogLevel(root, WLOG_WARN);
}

void rdp_bridge_load_legacy_crypto(void)
{
    if (cryptoLoaded.exchange(true))
        return;
    // NTLM needs MD4 and RC4, which OpenSSL 3 keeps in its legacy provider.
    OSSL_PROVIDER *legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    // Once a provider is loaded explicitly, OpenSSL no longer loads the default one by itself, and
    // the ordinary algorithms would be gone.
    OSSL_PROVIDER *fallback = OSSL_PROVIDER_load(nullptr, "default");
    // The fetches below only feed the status line, so without a sink they are skipped.
    if (!logSink.load())
        return;
    EVP_MD *md4 = EVP_MD_fetch(nullptr, "MD4", nullptr);
    EVP_CIPHER *rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    char line[256];
    std::snprintf(line, sizeof line, "[obre_crypto] legacy=%s default=%s MD4=%s RC4=%s -> NTLM %s",
                  legacy ? "loaded" : "FAILED", fallback ? "loaded" : "FAILED", md4 ? "available" : "MISSING",
                  rc4 ? "available" : "MISSING", md4 && rc4 ? "READY" : "BROKEN");
    rdpbridge::log(line);
    EVP_MD_free(md4);
    EVP_CIPHER_free(rc4);
}

} // extern "C"
