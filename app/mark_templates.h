#pragma once
// The marks shipped with the program to start from (出口唛头、侧唛、GS1
// 物流标签): mark files in the program's data folder, share/larkspan/templates
// beside the folder of the program (bin/). 新建空白唛头 offers them beside
// the blank papers; a mark started from one is a new mark, saved under a
// name of its own.

#include <QString>

#include <vector>

struct MarkTemplate {
    QString title;  // as the window lists it: "出口唛头（正唛）"
    QString path;
};

// The folder the templates are installed in.
QString markTemplateFolder();

// The templates there, in the order the window lists them; those missing
// (a program copied without its data) are left out.
std::vector<MarkTemplate> shippedMarkTemplates();
