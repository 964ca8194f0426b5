#pragma once
// Placing a body of triggers without cutting its broad-phase boxes back (why: BodyPlacement.cpp).
#include <box2d/box2d.h>

namespace engine::physics_detail {

// Every fixture of the body is a sensor.
bool OnlyTriggers(const b2Body& b);
// Places the body as b2Body::SetTransform does: the same transform, centre and angle, the same
// contacts beginning and ending at the next step. Its fixtures' broad-phase boxes are refitted only
// when a shape left its box, reaching ahead along the move as a step's would, so a body of triggers
// placed every frame is not taken out of the tree and put back each time. Only for such bodies: they
// take no part in the solver, and their contacts begin and end by the overlap of their shapes.
void PlaceTriggerBody(b2World& world, b2Body& b, const b2Vec2& position, float angle);

}  // namespace engine::physics_detail
