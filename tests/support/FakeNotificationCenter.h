#pragma once

#include "integration/NotificationCenterClient.h"

#include <functional>
#include <map>
#include <optional>
#include <vector>

// A notification center that answers only when the test says so and, like the platform's own,
// files a request only when it answers: a withdrawal that reaches it first finds nothing to remove.
class FakeNotificationCenter : public NotificationCenterClient
{
public:
    NotificationAuthorizationState state = NotificationAuthorizationState::allowed;
    std::optional<bool> permissionAnswer = true; // nothing: the request fails
    bool acceptsRequests = true;
    int stateQueries = 0;
    int permissionRequests = 0;
    std::map<QString, AppNotificationRequest> pending;

    void authorizationState(std::function<void(NotificationAuthorizationState)> done) override
    {
        ++stateQueries;
        m_answers.push_back([this, done] { done(state); });
    }
    void requestAuthorization(std::function<void(std::optional<bool>)> done) override
    {
        ++permissionRequests;
        m_answers.push_back([this, done] { done(permissionAnswer); });
    }
    void schedule(const AppNotificationRequest &request, std::function<void(bool)> done) override
    {
        m_answers.push_back([this, request, done] {
            if (acceptsRequests)
                pending[request.identifier] = request;
            done(acceptsRequests);
        });
    }
    void removePendingRequests(const QStringList &identifiers) override
    {
        for (const QString &identifier : identifiers)
            pending.erase(identifier);
    }
    void removeAllPendingRequests() override { pending.clear(); }

    bool answering() const { return !m_answers.empty(); }
    void answerAll()
    {
        while (!m_answers.empty()) {
            auto answer = std::move(m_answers.front());
            m_answers.erase(m_answers.begin());
            answer();
        }
    }
    void failDelivery() { reportDeliveryFailure(); }

private:
    std::vector<std::function<void()>> m_answers;
};
