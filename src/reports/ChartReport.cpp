/*
 * Builds a one-band report template holding a title, a subtitle and a picture scaled to the page
 * width, then shows it in the report preview with the image attached to the picture object by
 * name.
 */
#include "ChartReport.h"

#include "report/Report.h"
#include "report/ReportPreview.h"

using namespace Qt::StringLiterals;

namespace reports {

ReportTemplate pictureTemplate(const QString &title, const QString &subtitle, const QSize &pictureSize)
{
    ReportTemplate t;
    t.name = title;
    t.page.paper = u"A4"_s;
    t.page.landscape = true;
    const double width = 297.0 - t.page.left - t.page.right;
    const double room = 210.0 - t.page.top - t.page.bottom - 24;
    // Were every margin 10, width would be 277 and room 166, and a 1200×500 picture would get
    // 277·500/1200 ≈ 115.4, under the cap. A picture with no width takes the whole room.
    double height = pictureSize.width() > 0 ? width * pictureSize.height() / pictureSize.width() : room;
    height = std::min(height, room);
    ReportBand band;
    band.kind = BandKind::ReportTitle;
    band.name = u"ReportTitle1"_s;
    band.height = 24 + height;
    auto memo = [&](const QString &name, const QRectF &rect, const QString &text) -> ReportObject & {
        ReportObject o;
        o.name = name;
        o.rect = rect;
        o.text = text;
        o.hAlign = Qt::AlignHCenter;
        band.objects << o;
        // The reference points into band.objects and is only good until the next append, so
        // callers set its fields before adding another object.
        return band.objects.last();
    };
    ReportObject &heading = memo(u"Memo_Title"_s, QRectF(0, 0, width, 10), title);
    heading.fontSize = 14;
    heading.bold = true;
    memo(u"Memo_Period"_s, QRectF(0, 12, width, 7), subtitle);
    ReportObject picture;
    picture.kind = ObjectKind::Picture;
    picture.name = u"Picture_Chart"_s;
    picture.rect = QRectF(0, 22, width, height);
    band.objects << picture;
    t.bands << band;
    return t;
}

int printPicture(QWidget *parent, const QString &title, const QString &subtitle, const QImage &picture)
{
    Report r(title);
    r.setDesign(pictureTemplate(title, subtitle, picture.size()));
    // This name must match the picture object in pictureTemplate.
    r.setPicture(u"Picture_Chart"_s, picture);
    return ReportPreview::showReport(parent, r);
}

} // namespace reports
