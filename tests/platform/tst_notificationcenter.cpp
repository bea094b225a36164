/*
 * Tests NotificationCenter, where each observer is a QObject that registers a callback for a
 * notification name, and post() hands a Notification with name, object and a userInfo map to the
 * callbacks registered for that name, in the order they were added. The tests check delivery by
 * name and order, that an observer's registrations go away when its QObject is destroyed, that
 * removeObserver drops one name or all of an observer's names, and how registrations changed from
 * inside a callback affect the post in progress.
 */
#include "platform/NotificationCenter.h"
#include "platform/OlvaneNotifications.h"

#include <QTest>

#include <memory>

class TestNotificationCenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deliversByNameInOrder();
    void destroyedObserverIsForgotten();
    void removeObserver();
    void changesDuringDelivery();
};

void TestNotificationCenter::deliversByNameInOrder()
{
    NotificationCenter center;
    QObject a, b;
    QStringList seen;
    // The callback reads the posted object as a string and the "userInfo" entry of the map, so the
    // expected text shows that both arrived intact.
    center.addObserver(&a, OlvaneNotifications::importArticleDone, [&](const Notification& n) {
        seen << "a:" + n.object.toString() + ":" + n.userInfo.value("userInfo").toString();
    });
    center.addObserver(&b, OlvaneNotifications::importArticleDone,
                       [&](const Notification& n) { seen << "b:" + n.name; });
    // b's second registration is for another name, so this post must not reach it; this keeps the
    // expected list at two entries.
    center.addObserver(&b, OlvaneNotifications::updateView,
                       [&](const Notification&) { seen << "b:updateView"; });

    center.post(OlvaneNotifications::importArticleDone, QString("123"), {{"userInfo", "single"}});
    QCOMPARE(seen, (QStringList{"a:123:single", "b:importArticleDone"}));
    seen.clear();
    // A name with no registrations reaches no callback and must not fail.
    center.post("nobodyListens");
    QVERIFY(seen.isEmpty());
}

void TestNotificationCenter::destroyedObserverIsForgotten()
{
    NotificationCenter center;
    int calls = 0;
    auto observer = std::make_unique<QObject>();
    center.addObserver(observer.get(), OlvaneNotifications::openSource,
                       [&](const Notification&) { ++calls; });
    QCOMPARE(center.observerCount(OlvaneNotifications::openSource), 1);
    // Destroying the QObject is the only step between the two counts, so the center has to notice
    // the destruction by itself, without any removeObserver call.
    observer.reset();
    QCOMPARE(center.observerCount(OlvaneNotifications::openSource), 0);
    center.post(OlvaneNotifications::openSource);
    QCOMPARE(calls, 0);
}

void TestNotificationCenter::removeObserver()
{
    NotificationCenter center;
    QObject a;
    int first = 0, second = 0;
    center.addObserver(&a, "one", [&](const Notification&) { ++first; });
    center.addObserver(&a, "two", [&](const Notification&) { ++second; });
    // Removing by name keeps a's registration for "two"; the later removeObserver(&a) without a
    // name drops every remaining one.
    center.removeObserver(&a, "one");
    center.post("one");
    center.post("two");
    QCOMPARE(first, 0);
    QCOMPARE(second, 1);
    center.removeObserver(&a);
    center.post("two");
    QCOMPARE(second, 1);
}

void TestNotificationCenter::changesDuringDelivery()
{
    NotificationCenter center;
    QObject a, b, c;
    QStringList seen;
    // a removes b and adds c while the post is delivered: b is not called any
    // more, c only from the next post on.
    center.addObserver(&a, "n", [&](const Notification&) {
        seen << "a";
        // This runs while the center is delivering "n", so the center's observer list changes
        // while it is being walked.
        center.removeObserver(&b);
        center.addObserver(&c, "n", [&](const Notification&) { seen << "c"; });
    });
    center.addObserver(&b, "n", [&](const Notification&) { seen << "b"; });
    center.post("n");
    QCOMPARE(seen, QStringList{"a"});
}

QTEST_GUILESS_MAIN(TestNotificationCenter)
#include "tst_notificationcenter.moc"
