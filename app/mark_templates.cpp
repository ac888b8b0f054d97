#include "mark_templates.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString markTemplateFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/larkspan/templates"));
}

std::vector<MarkTemplate> shippedMarkTemplates() {
    struct Known {
        const char* file;
        const char* title;
    };
    static const Known known[] = {
        {"shipping-mark-main.larkspan", "出口唛头（正唛）"},
        {"shipping-mark-side.larkspan", "侧唛"},
        {"gs1-logistic-100x150.larkspan", "GS1 物流标签（100 × 150 mm）"},
        {"gs1-logistic-a6.larkspan", "GS1 物流标签（A6）"},
    };
    const QDir folder(markTemplateFolder());
    std::vector<MarkTemplate> out;
    for (const Known& k : known) {
        const QString path = folder.filePath(QString::fromLatin1(k.file));
        if (QFileInfo(path).isFile()) out.push_back({QString::fromUtf8(k.title), path});
    }
    return out;
}
