// A header of the frontend.
#pragma once
