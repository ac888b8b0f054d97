#pragma once
// A label printer on this machine's loopback address, listening as one does
// on its raw port: a CUPS queue whose device is socket://127.0.0.1:PORT sends
// it each job over one connection, and the test reads what came.

#include <QByteArray>
#include <QString>

#include <optional>

class RawPrinter {
public:
    RawPrinter();  // listens on a free port of 127.0.0.1
    ~RawPrinter();
    RawPrinter(const RawPrinter&) = delete;
    RawPrinter& operator=(const RawPrinter&) = delete;

    bool listening() const { return fd_ >= 0; }
    // The device of a queue that prints here.
    QString deviceUri() const;
    // Adds the queue `name` of the running scheduler, printing here, with
    // the driver's PPD when one is given; lpadmin's complaint, or empty.
    QString addQueue(const QString& name, const QString& ppd = QString()) const;
    // The bytes of the next connection, read until the sender closes it;
    // nothing when none came within the time or it sent more than `limit`.
    std::optional<QByteArray> nextJob(int timeoutMs = 60000, qsizetype limit = 64 * 1024 * 1024);

private:
    int fd_ = -1;
    int port_ = 0;
};
