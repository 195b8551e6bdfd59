#pragma once
#include "app/core/DataService.h"

namespace kvr::RentalCommands {

// Every command of a reservation, a rental and the member's account, each
// built here once. Unless said otherwise an answer carries its state and msg only.

// 50002: cancels the car reservation with that id (the list's row, the route map's card).
Command cancelCarReservation(const QString& scheduleId);

// 50003: rents the car with that VIN for the member signed in and opens its
// lock (from the car page, a reserved car's row or card, or a scanned code).
Command rentCar(const QString& vin);

// 50004: closes ("isOpenDoor" 1) or opens (0) the doors of the member's rental.
Command carDoors(const QString& rentNum, bool close);

// 50007: returns the member's rented car; the server ends the rental.
Command returnCar(const QString& rentNum);

// 60001: the member's reservations, cars and piles in one list
// (data.list of KVRAppointmentModel records; a pile's record has its pile keys).
Command reservations();

// 60002: the member's finished rentals started between the two times
// ("yyyy-MM-dd HH:mm:ss"), in one page (data.list of KVRRentCarRecordModel records).
Command rentalRecords(const QString& startTime, const QString& endTime);

// 60003: one rental's order (data, a KVRRentOrderDetailsModel record).
Command rentalOrder(const QString& rentNum);

// 60004: the cars the member has rented and not yet returned
// (data.list of KVRMyCarModel records).
Command rentals();

// 20002: the member's account (data.member: "amount" the balance, "deposit").
Command account();

// 20003: a top-up order paid through the wallet, `cents` its amount
// (data.payInfo: the order string, its "orderNo" the order's number).
Command walletTopUp(qint64 cents);

// 20007: a top-up order paid by card, `cents` its amount (data.tn: the card's order number).
Command cardTopUp(qint64 cents);

// 20010: every voucher the member holds, in one page (data.list of KVRCouponModel records).
Command coupons();

// 70004: a rating of a rental, `score` its stars "0"-"5" and `text` what the member wrote.
Command rateRental(const QString& rentNum, const QString& score, const QString& text);
// 70004: an appeal against a rental's order.
Command appealRental(const QString& rentNum, const QString& text);

} // namespace kvr::RentalCommands
