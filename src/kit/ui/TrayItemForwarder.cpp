/*
 * Puts a second adaptor in front of Qt's tray icon adaptor. The constructor compares the two
 * meta-objects, clears m_covers on any property, call or signal without a match here, and connects
 * the signals that do match. From then on property reads go through read() and calls go through
 * invokeMethod, both by name. The pictures and the tool tip travel in wrapper types whose
 * operators write the value held inside as its own type.
 */
#include "TrayItemForwarder.h"

#include <QDBusMetaType>
#include <QMetaMethod>
#include <QMetaProperty>

namespace {

// Writes `value` as its own type does, or, when it is empty, an empty value of Qt's type `qtType`.
void marshallTrayItemValue(QDBusArgument &argument, const QVariant &value, const char *qtType)
{
    // An invalid QVariant has no type to marshal, so a default-built value of the named type takes
    // its place and the signature stays the same.
    const QVariant written = value.isValid() ? value : QVariant(QMetaType::fromName(qtType));
    QDBusMetaType::marshall(argument, written.metaType(), written.constData());
}

// The name of Qt's type a property of ours stands for: its own, or the hidden type it carries.
QByteArray trayTypeStoodFor(const QMetaProperty &property)
{
    // Without this mapping the constructor would compare the wrapper's name with Qt's and find a
    // mismatch for each picture property.
    if (property.metaType() == QMetaType::fromType<TrayItemImages>())
        return TrayItemImages::kQtType;
    if (property.metaType() == QMetaType::fromType<TrayItemToolTip>())
        return TrayItemToolTip::kQtType;
    return property.typeName();
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const TrayItemImages &images)
{
    marshallTrayItemValue(argument, images.value, TrayItemImages::kQtType);
    return argument;
}

// Only ever sent: nothing is read.
const QDBusArgument &operator>>(const QDBusArgument &argument, TrayItemImages &)
{
    // qDBusRegisterMetaType needs both stream operators to exist, so this one leaves its target
    // untouched.
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const TrayItemToolTip &toolTip)
{
    marshallTrayItemValue(argument, toolTip.value, TrayItemToolTip::kQtType);
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, TrayItemToolTip &)
{
    return argument;
}

TrayItemForwarder::TrayItemForwarder(QObject *item, QDBusAbstractAdaptor *adaptor)
    : QDBusAbstractAdaptor(item)
    , m_adaptor(adaptor)
{
    // Qt's hidden types are known by name once its tray icon has registered them.
    for (const char *qtType : {TrayItemImages::kQtType, TrayItemToolTip::kQtType}) {
        // A type can be known by name and still have no D-Bus signature; both are needed before an
        // empty value can be written.
        if (!QMetaType::fromName(qtType).isValid() || !QDBusMetaType::typeToSignature(QMetaType::fromName(qtType)))
            m_covers = false;
    }
    if (m_covers) {
        qDBusRegisterMetaType<TrayItemImages>();
        qDBusRegisterMetaType<TrayItemToolTip>();
    }
    const QMetaObject *theirs = adaptor->metaObject();
    const QMetaObject *ours = metaObject();
    // Starts past the base class's own properties, such as objectName, which are not part of the
    // tray item.
    for (int i = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); i < theirs->propertyCount(); ++i) {
        const QMetaProperty property = theirs->property(i);
        const int mine = ours->indexOfProperty(property.name());
        if (mine < 0 || trayTypeStoodFor(ours->property(mine)) != property.typeName())
            m_covers = false;
    }
    for (int i = QDBusAbstractAdaptor::staticMetaObject.methodCount(); i < theirs->methodCount(); ++i) {
        const QMetaMethod method = theirs->method(i);
        if (method.access() != QMetaMethod::Public)
            continue;
        // The lookup uses the full signature, so a method with the same name but other argument
        // types counts as lacking.
        const int mine = ours->indexOfMethod(method.methodSignature().constData());
        if (mine < 0 || ours->method(mine).methodType() != method.methodType()) {
            m_covers = false;
            continue;
        }
        // Connecting signal to signal emits ours whenever the adaptor emits its own, with the same
        // arguments.
        if (method.methodType() == QMetaMethod::Signal)
            QObject::connect(adaptor, method, this, ours->method(mine));
    }
}

QVariant TrayItemForwarder::read(const char *name) const
{
    // m_adaptor turns null when the adaptor is destroyed; the getters then return empty strings,
    // false or empty wrappers.
    return m_adaptor ? m_adaptor->property(name) : QVariant();
}

void TrayItemForwarder::ProvideXdgActivationToken(const QString &token)
{
    if (m_adaptor)
        QMetaObject::invokeMethod(m_adaptor, "ProvideXdgActivationToken", Q_ARG(QString, token));
}

void TrayItemForwarder::ContextMenu(int x, int y)
{
    if (m_adaptor)
        QMetaObject::invokeMethod(m_adaptor, "ContextMenu", Q_ARG(int, x), Q_ARG(int, y));
}

void TrayItemForwarder::Activate(int x, int y)
{
    if (m_adaptor)
        QMetaObject::invokeMethod(m_adaptor, "Activate", Q_ARG(int, x), Q_ARG(int, y));
}

void TrayItemForwarder::SecondaryActivate(int x, int y)
{
    if (m_adaptor)
        QMetaObject::invokeMethod(m_adaptor, "SecondaryActivate", Q_ARG(int, x), Q_ARG(int, y));
}

void TrayItemForwarder::Scroll(int delta, const QString &orientation)
{
    if (m_adaptor)
        QMetaObject::invokeMethod(m_adaptor, "Scroll", Q_ARG(int, delta), Q_ARG(QString, orientation));
}
