#pragma once
#include <QImage>
#include <QString>

class QWidget;
class ReportTemplate;

namespace reports {

// A landscape A4 page: the title, a line under it (the period) and the picture
// scaled to the page width. The picture object is named "Picture_Chart".
ReportTemplate pictureTemplate(const QString &title, const QString &subtitle, const QSize &pictureSize);
// Shows that page in the report preview, from where it prints or is saved as PDF.
int printPicture(QWidget *parent, const QString &title, const QString &subtitle, const QImage &picture);

} // namespace reports
