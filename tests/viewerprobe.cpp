// Opens the picture viewer on picture files, to look at it on a desktop: each argument is a
// picture of the stamp, and "--" starts the next stamp ("AFA 12", "AFA 13" ...). A picture's
// caption is its file name. The viewer speaks Danish.
//
//     viewerprobe front.jpg back.jpg -- other.jpg -- -- damaged.jpg

#include "widgets/pictureviewer.h"

#include <QApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

class ProbeSource : public PictureViewerSource
{
public:
    QList<QStringList> stamps{{}};
    int current = 0;

    QStringList picturePaths() override { return stamps.at(current); }
    QStringList captions() override
    {
        QStringList names;
        for (const QString &path : stamps.at(current))
            names.append(QFileInfo(path).completeBaseName());
        return names;
    }
    QString stampName() override { return u"AFA %1"_s.arg(12 + current); }
    bool moveToStamp(int delta) override
    {
        if (current + delta < 0 || current + delta >= stamps.size())
            return false;
        current += delta;
        return true;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    ProbeSource source;
    for (const QString &argument : application.arguments().mid(1)) {
        if (argument == u"--"_s)
            source.stamps.append(QStringList());
        else
            source.stamps.last().append(argument);
    }
    const ViewerTexts texts{u"Forrige"_s,
                            u"Næste"_s,
                            u"Tilpas"_s,
                            u"1:1"_s,
                            u"Forrige frimærke"_s,
                            u"Næste frimærke"_s,
                            u"Luk"_s,
                            u"%1 af %2"_s,
                            u"Frimærket har intet billede."_s,
                            u"Billedet kan ikke vises.\n%1"_s,
                            u"Zoom ind"_s,
                            u"Zoom ud"_s,
                            u"Billedet er beskadiget og vises kun delvis. %1"_s};
    PictureViewer viewer(source, texts);
    viewer.show();
    return application.exec();
}
