#include "raw_printer.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

RawPrinter::RawPrinter() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
}

RawPrinter::~RawPrinter() {
    if (fd_ >= 0) ::close(fd_);
}

QString RawPrinter::deviceUri() const { return QStringLiteral("socket://127.0.0.1:%1").arg(port_); }

namespace {
// Waits for `fd` to be readable until the deadline.
bool readable(int fd, const QDeadlineTimer& deadline) {
    pollfd p{fd, POLLIN, 0};
    const qint64 left = deadline.remainingTime();
    return left > 0 && ::poll(&p, 1, static_cast<int>(left)) == 1;
}
}  // namespace

std::optional<QByteArray> RawPrinter::nextJob(int timeoutMs, qsizetype limit) {
    const QDeadlineTimer deadline(timeoutMs);
    if (fd_ < 0 || !readable(fd_, deadline)) return std::nullopt;
    const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return std::nullopt;
    QByteArray job;
    char buffer[65536];
    bool closed = false;
    while (!closed && job.size() <= limit && readable(connection, deadline)) {
        const ssize_t n = ::read(connection, buffer, sizeof buffer);
        if (n <= 0) closed = true;
        else job.append(buffer, n);
    }
    ::close(connection);
    if (!closed || job.size() > limit) return std::nullopt;
    return job;
}

QString RawPrinter::addQueue(const QString& name, const QString& ppd) const {
    QStringList args{QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), deviceUri()};
    if (!ppd.isEmpty()) args << QStringLiteral("-P") << ppd;
    QProcess lpadmin;
    lpadmin.start(QStringLiteral("lpadmin"), args);
    if (!lpadmin.waitForFinished(30000)) return QStringLiteral("lpadmin did not finish");
    if (lpadmin.exitStatus() != QProcess::NormalExit || lpadmin.exitCode() != 0)
        return QStringLiteral("lpadmin failed: ") + QString::fromLocal8Bit(lpadmin.readAllStandardError());
    return QString();
}
