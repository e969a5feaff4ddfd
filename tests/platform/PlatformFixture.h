#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <functional>

// One envelope read back from its file: the header and each item's header and payload.
struct ParsedEnvelope
{
    struct Item
    {
        QJsonObject header;
        QJsonObject payload;
    };
    bool valid = false;
    QJsonObject header;
    QList<Item> items;
};

// Reads the envelope format independently of the reporter: a header line, then per item a header
// line and a payload of `length` bytes (or up to the next line break) followed by a line break.
inline ParsedEnvelope parseEnvelope(const QByteArray &bytes)
{
    ParsedEnvelope envelope;
    auto json = [](const QByteArray &line, QJsonObject *out) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return false;
        *out = document.object();
        return true;
    };
    qsizetype at = bytes.indexOf('\n');
    if (at < 0 || !json(bytes.left(at), &envelope.header))
        return envelope;
    ++at;
    while (at < bytes.size()) {
        const qsizetype headerEnd = bytes.indexOf('\n', at);
        if (headerEnd < 0)
            return envelope;
        ParsedEnvelope::Item item;
        if (!json(bytes.mid(at, headerEnd - at), &item.header))
            return envelope;
        at = headerEnd + 1;
        qsizetype payloadEnd;
        if (item.header.contains(QStringLiteral("length"))) {
            payloadEnd = at + item.header.value(QStringLiteral("length")).toInteger();
            if (payloadEnd > bytes.size() || (payloadEnd < bytes.size() && bytes[payloadEnd] != '\n'))
                return envelope;
        } else {
            payloadEnd = bytes.indexOf('\n', at);
            if (payloadEnd < 0)
                payloadEnd = bytes.size();
        }
        if (!json(bytes.mid(at, payloadEnd - at), &item.payload))
            return envelope;
        envelope.items.append(item);
        at = payloadEnd + 1;
    }
    envelope.valid = true;
    return envelope;
}

inline ParsedEnvelope readEnvelopeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseEnvelope(file.readAll());
}

// A finished reply with a fixed status and body, delivered on the next turn of the event loop.
class FakeReply : public QNetworkReply
{
public:
    FakeReply(QNetworkAccessManager::Operation operation, const QNetworkRequest &request, int status,
              const QByteArray &body, QNetworkReply::NetworkError error, QObject *parent)
        : QNetworkReply(parent)
        , m_body(body)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        if (status > 0)
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        if (error != QNetworkReply::NoError)
            setError(error, QStringLiteral("fake network error"));
        open(QIODevice::ReadOnly);
        QMetaObject::invokeMethod(
            this,
            [this] {
                setFinished(true);
                emit readyRead();
                emit finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_body.size() - m_offset + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, qint64(m_body.size() - m_offset));
        memcpy(data, m_body.constData() + m_offset, size_t(count));
        m_offset += count;
        return count;
    }

private:
    QByteArray m_body;
    qint64 m_offset = 0;
};

// Records every request instead of touching the network and answers with `respond`.
class FakeNetwork : public QNetworkAccessManager
{
public:
    struct Request
    {
        QNetworkAccessManager::Operation operation;
        QNetworkRequest request;
        QByteArray body;
    };
    struct Response
    {
        int status = 200;
        QByteArray body;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
    };

    QList<Request> requests;
    std::function<Response(const QNetworkRequest &)> respond = [](const QNetworkRequest &) { return Response{}; };

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request, QIODevice *outgoingData) override
    {
        requests.append({operation, request, outgoingData ? outgoingData->readAll() : QByteArray()});
        const Response response = respond(request);
        return new FakeReply(operation, request, response.status, response.body, response.error, this);
    }
};

// Sets the application version of the test process and puts the old one back afterwards.
class ApplicationVersion
{
public:
    explicit ApplicationVersion(const QString &version)
        : m_saved(QCoreApplication::applicationVersion())
    {
        QCoreApplication::setApplicationVersion(version);
    }
    ~ApplicationVersion() { QCoreApplication::setApplicationVersion(m_saved); }

private:
    QString m_saved;
};
