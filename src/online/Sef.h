#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>

class WebClient;

// The state's e-invoice system (SEF) as its public API offers it to a company's
// program: an invoice uploaded as UBL with the company's API key, its status read
// back. The key travels in a header only and never appears in a message.
struct SefSettings {
    // The system's base URL ("Adresa"); its demo environment unless the file says otherwise.
    QString address = QStringLiteral("https://demoefaktura.mfin.gov.rs");
    QString apiKey; // "ApiKey"

    // The defaults with what section [SEF] of the file sets.
    static SefSettings fromFile(const QString &iniPath);
};

// What the system gave the uploaded invoice.
struct SefIds {
    QString requestId;        // ours, sent with the upload
    QString invoiceId, purchaseInvoiceId, salesInvoiceId;
};

class SefError : public std::runtime_error {
public:
    enum Kind {
        NoKey,        // no API key in the settings
        Refused,      // the system answered with an error
        KeyRefused,   // it did not accept the key
        NoAnswer,     // the answer was lost even after the retry: the invoice may have arrived
        NoConnection, // the system could not be reached
        BadAnswer     // an answer the program does not understand
    };
    SefError(Kind kind, const QString &message, int status = 0);
    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    int status() const { return m_status; }

private:
    Kind m_kind;
    QString m_message;
    int m_status;
};

class SefClient {
public:
    explicit SefClient(const SefSettings &settings);
    ~SefClient();
    // The web client's time-out per request (30 s by default).
    void setTimeout(int ms);

    static QString freshRequestId();
    // Uploads the invoice under `requestId` (a fresh one when empty). When the
    // answer is lost it is sent once more under the same id, which the system
    // takes as the same invoice, never as a second one.
    SefIds upload(const QByteArray &xml, const QString &requestId = QString());
    // The status the system gives a sales invoice ("Sent", "Approved", ...).
    QString status(const QString &salesInvoiceId);

private:
    QByteArray request(const QString &path, const QString &query, const QByteArray *xml);
    QString withoutKey(QString text) const;

    SefSettings m_settings;
    std::unique_ptr<WebClient> m_web;
};
